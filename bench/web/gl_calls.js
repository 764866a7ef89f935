// How many WebGL calls a drawn frame makes, by name, and the bytes it uploads with
// bufferData and bufferSubData: the bot plays level 1 on a phone page (as
// frame_time.js) and every method of the WebGL2 context is counted while the page
// steps `--frames` drawn frames after `--skip` frames of warming up.
//   node bench/web/gl_calls.js [--frames 300] [--skip 60] [--top 20]
// AR_WEB_BUILD=DIR counts another build (say, one of an earlier commit).
'use strict';

const h = require('../../tests/web/harness');
const bench = require('./script');

const { option } = bench;

async function main() {
  const frames = Number(option('--frames', 300));
  const skip = Number(option('--skip', 60));
  const top = Number(option('--top', 20));
  await bench.withBrowser(h.buildDir, async ({ server, browser }) => {
    const { context, page } = await h.phone(browser);
    // Every method of the context counts itself, before the game makes its context.
    await context.addInitScript(() => {
      const counts = {};
      window.__glCalls = counts;
      // Of an upload from `data`: all of it, or `length` elements of it from an offset
      // (the form the module uses: a view of its whole memory, an offset and a length).
      const bytes = (data, length) => {
        if (!data || typeof data !== 'object' || !('byteLength' in data)) return 0;
        return length !== undefined ? length * (data.BYTES_PER_ELEMENT || 1) : data.byteLength;
      };
      const proto = WebGL2RenderingContext.prototype;
      for (const name of Object.getOwnPropertyNames(proto)) {
        const d = Object.getOwnPropertyDescriptor(proto, name);
        if (typeof d.value !== 'function' || name === 'constructor') continue;
        const f = d.value;
        proto[name] = function (...args) {
          counts[name] = (counts[name] || 0) + 1;
          if (name === 'bufferData' || name === 'bufferSubData') {
            const n = name === 'bufferData' ? bytes(args[1], args[4]) : bytes(args[2], args[4]);
            counts['(bytes uploaded)'] = (counts['(bytes uploaded)'] || 0) + n;
          }
          return f.apply(this, args);
        };
      }
    });
    await page.goto(server.url + '?test=1');
    await h.ready(page);
    await page.evaluate(() => { airportTest.pause(true); airportTest.bot('success'); });
    for (let done = 0; done < skip; done += 20) await page.evaluate(() => airportTest.stepDrawn(20));
    await page.evaluate(() => { for (const k of Object.keys(window.__glCalls)) delete window.__glCalls[k]; });
    const from = (await h.state(page)).frame;
    for (let done = 0; done < frames; done += 20) await page.evaluate(() => airportTest.stepDrawn(20));
    const counts = await page.evaluate(() => ({ ...window.__glCalls }));
    const s = await h.state(page);
    const n = s.frame - from;
    const uploaded = counts['(bytes uploaded)'] || 0;
    delete counts['(bytes uploaded)'];
    const total = Object.values(counts).reduce((a, b) => a + b, 0);
    console.log(`${h.buildDir}: frames ${from}-${s.frame} of level 1${h.outcome(s) ? ' (level over)' : ''}, ` +
                `${(total / n).toFixed(1)} WebGL calls and ${(uploaded / n / 1024).toFixed(1)} KB uploaded a frame`);
    Object.entries(counts).sort((a, b) => b[1] - a[1]).slice(0, top)
      .forEach(([name, c]) => console.log(`  ${(c / n).toFixed(1).padStart(8)}  ${name}`));
    await context.close();
  });
}

bench.run(main);
