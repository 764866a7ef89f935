// Figures of the web build: the gzip transfer size of every file the page fetches,
// the single file's size, and the time from navigation to the first rendered frame
// in headless chromium (median of several cold loads on a phone-sized page).
//   node bench/web/measure.js [--runs N] [--json FILE]
// Goals: at most 1 MB gzip in all, the single file at most 2 MB, first frame within
// 1.5 s.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require('../../tests/web/harness');
const bench = require('./script');

const goals = { transferGzip: 1024 * 1024, singleFile: 2 * 1024 * 1024, firstFrameMs: 1500 };

const { option } = bench;

const gzip = (buf) => zlib.gzipSync(buf, { level: 9 }).length;
const kb = (n) => (n / 1024).toFixed(1).padStart(8) + ' KB';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function firstFrame(browser, url, html) {
  const { context, page } = await h.phone(browser);
  if (html) await page.setContent(html);
  else await page.goto(url);
  await page.waitForFunction(() => window.arFirstFrameMs !== undefined, null, { timeout: 30000 });
  const ms = await page.evaluate(() => window.arFirstFrameMs);
  await context.close();
  return ms;
}

async function main() {
  const runs = Number(option('--runs', 5));
  await bench.withBrowser(h.buildDir, async ({ server, browser }) => {
    // The files one load of the page fetches.
    await firstFrame(browser, server.url);
    const fetched = [...new Set(server.requests.map((p) => p.replace(/\?.*/, '')))]
      .map((p) => (p === '/' ? '/index.html' : p));
    const files = fetched.map((p) => {
      const body = fs.readFileSync(path.join(h.buildDir, p));
      return { file: p.slice(1), bytes: body.length, gzip: gzip(body) };
    });
    const manifest = ['manifest.webmanifest', 'icon-192.png', 'icon-512.png']
      .filter((f) => !files.some((x) => x.file === f))
      .map((f) => {
        const body = fs.readFileSync(path.join(h.buildDir, f));
        return { file: f, bytes: body.length, gzip: gzip(body), installOnly: true };
      });
    const total = files.reduce((s, f) => s + f.gzip, 0);

    const singlePath = path.join(h.buildDir, 'airport-runner.html');
    const single = fs.readFileSync(singlePath);
    const times = [];
    for (let i = 0; i < runs; ++i) times.push(await firstFrame(browser, server.url));
    const singleTimes = [];
    for (let i = 0; i < Math.min(runs, 3); ++i)
      singleTimes.push(await firstFrame(browser, null, single.toString('utf8')));

    console.log('web build: transfer of one page load (gzip -9)');
    for (const f of [...files, ...manifest])
      console.log(`  ${f.file.padEnd(24)} ${kb(f.bytes)} raw ${kb(f.gzip)} gzip` +
                  (f.installOnly ? '   (fetched when installed)' : ''));
    const verdict = (ok) => (ok ? 'within goal' : 'OVER GOAL');
    console.log(`  ${'total'.padEnd(24)} ${' '.repeat(15)} ${kb(total)} gzip  ` +
                `(goal ${kb(goals.transferGzip).trim()}: ${verdict(total <= goals.transferGzip)})`);
    console.log(`single file: ${kb(single.length).trim()} (gzip ${kb(gzip(single)).trim()}; ` +
                `goal ${kb(goals.singleFile).trim()}: ${verdict(single.length <= goals.singleFile)})`);
    const m = median(times);
    console.log(`first frame: median ${m.toFixed(0)} ms of ${runs} cold loads ` +
                `(${times.map((t) => t.toFixed(0)).join(', ')}); ` +
                `goal ${goals.firstFrameMs} ms: ${verdict(m <= goals.firstFrameMs)}`);
    console.log(`first frame of the single file: median ${median(singleTimes).toFixed(0)} ms`);

    const out = option('--json', path.join(h.root, 'build', 'web', 'bench.json'));
    fs.mkdirSync(path.dirname(out), { recursive: true });
    fs.writeFileSync(out, JSON.stringify({
      files, manifest, totalGzip: total, singleFile: single.length, singleFileGzip: gzip(single),
      firstFrameMs: times, firstFrameMedianMs: m, singleFileFirstFrameMs: singleTimes, goals,
    }, null, 2));
    console.log(`figures: ${out}`);
  });
}

bench.run(main);
