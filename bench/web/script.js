// What the browser benchmarks share: their command-line options, a browser on a served
// build that is closed however the work ends, and the exit status of a failed run.
//   const bench = require('./script');
//   bench.run(() => bench.withBrowser(h.buildDir, async ({ server, browser }) => { ... }));
'use strict';

const h = require('../../tests/web/harness');

// The value after `name` on the command line, or `fallback`.
function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

// Serves `dir`, launches the browser and hands both to `work`; closes them after.
async function withBrowser(dir, work) {
  const server = await h.serve(dir);
  const browser = await h.launch();
  try {
    return await work({ server, browser });
  } finally {
    await browser.close();
    await server.close();
  }
}

// Runs the script's main; a failure is printed and exits with status 1.
function run(main) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}

module.exports = { option, withBrowser, run };
