// The game's own work per frame in the browser, and its heap over many levels.
//   node bench/web/frame_time.js [--baseline DIR] [--levels N] [--frames N] [--json FILE]
//
// Frame work: the bot plays the whole of level 1 in headless chromium (SwiftShader
// WebGL2, a 390 x 844 phone at device pixel ratio 2), every frame drawn, once at
// full speed and once with the CPU throttled 4x (the DevTools protocol's
// Emulation.setCPUThrottlingRate, as a slow phone). The page times its frame
// function with performance.now(): simulation, draw-list building and the GL calls
// as JavaScript makes them, not the GPU. Between frames, untimed, the page waits
// for the GPU process to finish drawing (see WebApp::StepDrawnFrames): SwiftShader
// draws a frame in a few hundred ms, and without that wait the GL calls of the next
// frame stall on a full command queue and the figure measures the software GPU.
// Every run is a fresh page in the same browser (the same level, the same seed).
// --baseline DIR: another build (say, of the commit before a change, made with
// scripts/web.sh and copied away) played the same way, its runs alternating with
// this build's (baseline 1x, build 1x, baseline 4x, build 4x), so that a busy
// machine weighs on both alike. Goals at 4x: median <= 2 ms, p99 <= 6 ms.
//
// Heap: the bot plays N levels (20 by default) in one page, frames stepped without
// drawing; the bytes in use by the game's allocations (mallinfo) within 30 frames
// of each level's start, with the test hook's log of recent events dropped first.
// Twice: the bot failing, so that level 1 is played N times over (flat means no
// leak: every play holds what the first one did), and the bot winning, N levels
// one after the other; against the second, the same figure on a fresh page started
// at a few of those levels (what a level after others holds beyond the same level
// played first; the scene loader keeps only the prefabs the standing scenes need,
// so this should stay near zero).
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const h = require('../../tests/web/harness');
const bench = require('./script');

const goals = { throttledMedianMs: 2, throttledP99Ms: 6 };

const { option } = bench;

function quantile(xs, q) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
}

async function openGame(browser, url, stored) {
  const { context, page, log } = await h.phone(browser);
  if (stored) {
    await context.addInitScript(([key, text]) => localStorage.setItem(key, text),
                                [h.prefsKey, stored]);
  }
  await page.goto(url + '?test=1');
  await h.ready(page);
  return { context, page, log };
}

async function playLevel(browser, build, rate, maxFrames) {
  const { context, page, log } = await openGame(browser, build.url);
  try {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    // Frames stepped by the page, each drawn and timed as in play; the browser's own
    // frames are held, so that a software GPU's pace does not set the length of
    // the run.
    await page.evaluate(() => { airportTest.pause(true); airportTest.takeFrameWork(); airportTest.bot('success'); });
    const started = Date.now();
    let s = await h.state(page);
    const firstFrame = s.frame;
    while (!h.outcome(s) && s.frame < maxFrames && Date.now() - started < 30 * 60 * 1000) {
      await page.evaluate(() => airportTest.stepDrawn(20));
      s = await h.state(page);
      if (process.env.AR_BENCH_VERBOSE) console.error(`  frame ${s.frame} z ${s.player?.z}`);
    }
    let work = await page.evaluate(() => airportTest.takeFrameWork());
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    const end = h.outcome(s);
    // Only the level's own frames: the last chunk may run on past its end.
    if (end) work = work.slice(0, Math.max(1, end.frame - firstFrame));
    return {
      build: build.name, rate, frames: work.length,
      outcome: end ? `${end.status} (${end.text})` : s.frame >= maxFrames ? `stopped at frame ${s.frame}, level not over`
                                                                          : 'no end within 30 minutes',
      medianMs: quantile(work, 0.5), p99Ms: quantile(work, 0.99), maxMs: Math.max(...work),
      meanMs: work.reduce((a, b) => a + b, 0) / work.length,
      errors: h.errorsIn(log).length,
    };
  } finally {
    await context.close();
  }
}

// The heap with the hook's log of recent events dropped; and whether a level
// started since the last look (its analytics "Start").
async function heapNow(page) {
  return page.evaluate(() => {
    const started = airportTest.state().events.some((e) => e.kind === 'analytics' && e.status === 'Start');
    airportTest.forgetEvents();
    return { started, ...airportTest.state() };
  });
}

async function heapOverLevels(browser, url, levels, aim) {
  const { context, page } = await openGame(browser, url);
  try {
    await page.evaluate((a) => { airportTest.pause(true); airportTest.bot(a); }, aim);
    const samples = [];
    let s = await heapNow(page);
    for (let frames = 0; samples.length < levels && frames < levels * 60 * 240; frames += 30) {
      if (s.started) {
        samples.push({ level: s.level, sceneIndex: s.sceneIndex, frame: s.frame, heapBytes: s.heapBytes,
                       wins: s.bot?.wins, losses: s.bot?.losses });
      }
      await page.evaluate(() => airportTest.step(30));
      s = await heapNow(page);
    }
    return samples;
  } finally {
    await context.close();
  }
}

// The same level's start on a fresh page, as the control for heapOverLevels.
async function heapFresh(browser, url, sample) {
  const stored = `check=1\nlevel=${sample.level}\nsceneIndex=${sample.sceneIndex}\n#end\n`;
  const { context, page } = await openGame(browser, url, stored);
  try {
    await page.evaluate(() => { airportTest.pause(true); airportTest.bot('success'); });
    let s = await heapNow(page);
    if (s.level !== sample.level) throw new Error(`a fresh page opened level ${s.level}, not ${sample.level}`);
    return { level: s.level, frame: s.frame, heapBytes: s.heapBytes };
  } finally {
    await context.close();
  }
}

async function main() {
  const levels = Number(option('--levels', 20));
  // A whole level by default; --frames N stops each run after N frames (quicker).
  const maxFrames = Number(option('--frames', Infinity));
  const baselineDir = option('--baseline', '');
  const builds = [];
  if (baselineDir) builds.push({ name: 'baseline', dir: path.resolve(baselineDir) });
  builds.push({ name: 'build', dir: h.buildDir });
  for (const b of builds) {
    b.server = await h.serve(b.dir);
    b.url = b.server.url;
  }
  const browser = await h.launch();
  try {
    const runs = [];
    for (const rate of [1, 4]) {
      for (const b of builds) {
        const r = await playLevel(browser, b, rate, maxFrames);
        runs.push(r);
        console.error(`(${b.name} CPU ${rate}x done: ${r.frames} frames, ${r.outcome})`);
      }
    }
    console.log('web frame work per drawn frame (bot on level 1, 390x844 @2x, SwiftShader)');
    for (const r of runs) {
      console.log(`  ${r.build} CPU ${r.rate}x: median ${r.medianMs.toFixed(2)} ms, p99 ${r.p99Ms.toFixed(2)} ms, ` +
                  `mean ${r.meanMs.toFixed(2)} ms, max ${r.maxMs.toFixed(1)} ms over ${r.frames} frames; ` +
                  `${r.outcome}${r.errors ? `; ${r.errors} console errors` : ''}`);
    }
    const run = (build, rate) => runs.find((r) => r.build === build && r.rate === rate);
    const t = run('build', 4);
    const ok = t.medianMs <= goals.throttledMedianMs && t.p99Ms <= goals.throttledP99Ms;
    console.log(`  build 4x against build 1x: median x${(t.medianMs / run('build', 1).medianMs).toFixed(2)}; ` +
                `goal at 4x median <= ${goals.throttledMedianMs} ms, p99 <= ${goals.throttledP99Ms} ms: ` +
                `${ok ? 'within goal' : 'OVER GOAL'}`);
    if (baselineDir) {
      for (const rate of [1, 4]) {
        const [a, b] = [run('baseline', rate), run('build', rate)];
        console.log(`  build against baseline at ${rate}x: median x${(b.medianMs / a.medianMs).toFixed(2)}, ` +
                    `p99 x${(b.p99Ms / a.p99Ms).toFixed(2)}, mean x${(b.meanMs / a.meanMs).toFixed(2)}`);
      }
    }

    const url = builds[builds.length - 1].url;
    const kb = (b) => (b / 1024).toFixed(0);
    const heap = {};
    for (const aim of levels > 0 ? ['fail', 'success'] : []) {
      const samples = heap[aim] = await heapOverLevels(browser, url, levels, aim);
      console.log(`heap in use at each level's start, bot aiming at ${aim}, ${samples.length} levels ` +
                  'in one page (level:KB):');
      console.log('  ' + samples.map((x) => `${x.level}:${kb(x.heapBytes)}`).join(' '));
      const last = samples[samples.length - 1];
      if (last) console.log(`  bot: ${last.wins} won, ${last.losses} lost`);
    }
    const fresh = [];
    const won = heap.success || [];
    for (const i of new Set(won.length ? [0, Math.floor(won.length / 2), won.length - 1] : [])) {
      const f = await heapFresh(browser, url, won[i]);
      fresh.push(f);
      console.log(`  level ${f.level}: ${kb(won[i].heapBytes)} KB after the levels before it, ` +
                  `${kb(f.heapBytes)} KB on a fresh page (${kb(won[i].heapBytes - f.heapBytes)} KB more)`);
    }

    const out = option('--json', path.join(h.root, 'build', 'web', 'frame-bench.json'));
    fs.mkdirSync(path.dirname(out), { recursive: true });
    fs.writeFileSync(out, JSON.stringify({ runs, heap, fresh, goals }, null, 2));
    console.log(`figures: ${out}`);
  } finally {
    await browser.close();
    for (const b of builds) await b.server.close();
  }
}

bench.run(main);
