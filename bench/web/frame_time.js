// The game's own work per frame in the browser, and its heap over many levels.
//   node bench/web/frame_time.js [--levels N] [--frames N] [--json FILE]
//
// Frame work: the bot plays level 1 in headless chromium (SwiftShader WebGL2, a
// 390 x 844 phone at device pixel ratio 2), every frame drawn, once at full speed
// and once with the CPU throttled 4x (the DevTools protocol's
// Emulation.setCPUThrottlingRate, as a slow phone). The page times its frame
// function with performance.now(): simulation, draw-list building and the GL calls
// as JavaScript makes them, not the GPU. Both runs are in the same browser, one
// after the other, each on a fresh page (the same level, the same seed); the
// unthrottled run is the baseline. Goals at 4x: median <= 2 ms, p99 <= 6 ms.
//
// Heap: the bot plays N levels (20 by default) in one page, frames stepped without
// drawing; the bytes in use by the game's allocations (mallinfo) at each level's
// start. Goal: flat, the last levels no higher than the first ones beyond the size
// of the levels themselves.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const h = require('../../tests/web/harness');

const goals = { throttledMedianMs: 2, throttledP99Ms: 6 };

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

function quantile(xs, q) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
}

const outcome = (s) => s.events.find((e) => e.kind === 'analytics' && e.status !== 'Start');

async function playLevel(browser, url, rate, maxFrames) {
  const { context, page, log } = await h.phone(browser);
  page.on('crash', () => console.error('(the page crashed)'));
  page.on('close', () => console.error('(the page closed)'));
  try {
    await page.goto(url + '?test=1');
    await h.ready(page);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    // Frames stepped by the page, each drawn and timed as in play; the browser's own
    // frames are held, so that a software GPU's pace does not set the length of
    // the run. Between chunks the page yields and the GPU process catches up.
    await page.evaluate(() => { airportTest.pause(true); airportTest.takeFrameWork(); airportTest.bot('success'); });
    const started = Date.now();
    let s = await h.state(page);
    while (!outcome(s) && s.frame < maxFrames && Date.now() - started < 10 * 60 * 1000) {
      await page.evaluate(() => airportTest.stepDrawn(20));
      s = await h.state(page);
      if (process.env.AR_BENCH_VERBOSE) console.error(`  frame ${s.frame} z ${s.player?.z}`);
    }
    const work = await page.evaluate(() => airportTest.takeFrameWork());
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    const end = outcome(s);
    return {
      rate, frames: work.length,
      outcome: end ? `${end.status} ${end.progression}` : s.frame >= maxFrames ? `stopped at frame ${s.frame}, level not over`
                                                                              : 'no end within 10 minutes',
      medianMs: quantile(work, 0.5), p99Ms: quantile(work, 0.99), maxMs: Math.max(...work),
      meanMs: work.reduce((a, b) => a + b, 0) / work.length,
      errors: h.errorsIn(log).length,
    };
  } finally {
    await context.close();
  }
}

async function heapOverLevels(browser, url, levels) {
  const { context, page } = await h.phone(browser);
  try {
    await page.goto(url + '?test=1');
    await h.ready(page);
    await page.evaluate(() => { airportTest.pause(true); airportTest.bot('success'); });
    const samples = [];
    let s = await h.state(page);
    let level = 0;
    let frames = 0;
    while (samples.length < levels && frames < levels * 60 * 240) {
      if (s.level !== level && s.sceneIndex > 0) {
        level = s.level;
        samples.push({ level, heapBytes: s.heapBytes, wins: s.bot?.wins, losses: s.bot?.losses });
      }
      await page.evaluate(() => airportTest.step(300));
      frames += 300;
      s = await h.state(page);
    }
    return samples;
  } finally {
    await context.close();
  }
}

async function main() {
  const levels = Number(option('--levels', 20));
  // A whole level by default; --frames N stops each run after N frames (quicker).
  const maxFrames = Number(option('--frames', Infinity));
  const server = await h.serve(h.buildDir);
  const browser = await h.launch();
  try {
    const runs = [];
    for (const rate of [1, 4]) {
      runs.push(await playLevel(browser, server.url, rate, maxFrames));
      console.error(`(CPU ${rate}x done: ${runs[runs.length - 1].frames} frames)`);
    }
    console.log('web frame work per drawn frame (bot on level 1, 390x844 @2x, SwiftShader)');
    for (const r of runs) {
      console.log(`  CPU ${r.rate}x: median ${r.medianMs.toFixed(2)} ms, p99 ${r.p99Ms.toFixed(2)} ms, ` +
                  `mean ${r.meanMs.toFixed(2)} ms, max ${r.maxMs.toFixed(1)} ms over ${r.frames} frames; ` +
                  `${r.outcome}${r.errors ? `; ${r.errors} console errors` : ''}`);
    }
    const t = runs[1];
    const ok = t.medianMs <= goals.throttledMedianMs && t.p99Ms <= goals.throttledP99Ms;
    console.log(`  4x against 1x: median x${(t.medianMs / runs[0].medianMs).toFixed(2)}, ` +
                `p99 x${(t.p99Ms / runs[0].p99Ms).toFixed(2)}; goal at 4x median <= ` +
                `${goals.throttledMedianMs} ms, p99 <= ${goals.throttledP99Ms} ms: ${ok ? 'within goal' : 'OVER GOAL'}`);

    const heap = levels > 0 ? await heapOverLevels(browser, server.url, levels) : [];
    console.log(`heap in use at each level's start, ${heap.length} levels in one page (KB):`);
    console.log('  ' + heap.map((x) => `${x.level}:${(x.heapBytes / 1024).toFixed(0)}`).join(' '));
    const last = heap[heap.length - 1];
    if (last) console.log(`  bot: ${last.wins} won, ${last.losses} lost`);

    const out = option('--json', path.join(h.root, 'build', 'web', 'frame-bench.json'));
    fs.mkdirSync(path.dirname(out), { recursive: true });
    fs.writeFileSync(out, JSON.stringify({ runs, heap, goals }, null, 2));
    console.log(`figures: ${out}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
