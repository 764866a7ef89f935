// Where the game's frame time goes in the browser: a CPU profile of drawn frames.
//   node bench/web/profile.js [--rate 4] [--frames 300] [--top 30] [--json FILE]
//
// The bot plays level 1 on a phone page (as frame_time.js), the CPU throttled
// `--rate` times through the DevTools protocol, and the Profiler domain samples
// the page while it steps `--frames` drawn frames. Printed: the functions with the
// most time in them (self, and inclusive: every sample whose stack holds the
// function), so that simulation, draw-list building and the GL calls can be told
// apart. Function names need a build that keeps them: scripts/web.sh --profiling
// (into build-web-profile/, read here through AR_WEB_BUILD).
'use strict';

const fs = require('node:fs');
const h = require('../../tests/web/harness');
const bench = require('./script');

const { option } = bench;

// Self and inclusive microseconds per function name, from the profile's samples.
function summarise(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const name = (n) => n.callFrame.functionName || `(anonymous ${n.callFrame.url.split('/').pop()})`;
  const self = new Map();
  const inclusive = new Map();
  let total = 0;
  profile.samples.forEach((id, i) => {
    const dt = profile.timeDeltas[i] || 0;
    total += dt;
    const leaf = byId.get(id);
    self.set(name(leaf), (self.get(name(leaf)) || 0) + dt);
    const seen = new Set();
    for (let n = leaf; n; n = byId.get(parent.get(n.id))) seen.add(name(n));
    for (const f of seen) inclusive.set(f, (inclusive.get(f) || 0) + dt);
  });
  return { total, self, inclusive };
}

async function main() {
  const rate = Number(option('--rate', 4));
  const frames = Number(option('--frames', 300));
  const top = Number(option('--top', 30));
  await bench.withBrowser(h.buildDir, async ({ server, browser }) => {
    const { context, page } = await h.phone(browser);
    await page.goto(server.url + '?test=1');
    await h.ready(page);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await page.evaluate(() => { airportTest.pause(true); airportTest.takeFrameWork(); airportTest.bot('success'); });
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
    await cdp.send('Profiler.start');
    for (let done = 0; done < frames; done += 20) await page.evaluate(() => airportTest.stepDrawn(20));
    const { profile } = await cdp.send('Profiler.stop');
    const work = await page.evaluate(() => airportTest.takeFrameWork());
    const s = await h.state(page);
    const { total, self, inclusive } = summarise(profile);
    const ms = (us) => (us / 1000 / work.length).toFixed(3);
    const sum = work.reduce((a, b) => a + b, 0);
    console.log(`CPU ${rate}x, ${work.length} drawn frames of level 1 (to frame ${s.frame}), ` +
                `frame function ${(sum / work.length).toFixed(2)} ms a frame by performance.now(), ` +
                `${ms(total)} ms a frame sampled`);
    const table = (title, m) => {
      console.log(`${title} (ms a frame):`);
      [...m.entries()].sort((a, b) => b[1] - a[1]).slice(0, top)
        .forEach(([f, us]) => console.log(`  ${ms(us).padStart(8)}  ${f.slice(0, 110)}`));
    };
    table('self', self);
    table('inclusive', inclusive);
    const out = option('--json', '');
    if (out) fs.writeFileSync(out, JSON.stringify(profile));
    await context.close();
  });
}

bench.run(main);
