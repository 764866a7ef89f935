// Sound in the browser: the audio context waits for the first touch, then runs and
// cues are scheduled; a hidden page holds it still; a browser without sound still
// plays the game; the sound button's setting survives a reload. Frames are stepped by
// the test hook; only the browser's own audio state changes are waited for.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

let browser;
let server;
h.shareBrowser((b, s) => { browser = b; server = s; });

// Headless chromium lets any page play sound. A phone does not: a new context is
// suspended and may start only once the player has touched the page. `never`: not
// even then (a browser set to block all sound).
function phonePolicy(never) {
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(...args) {
      super(...args);
      this.gated = true;
      super.suspend();
    }
    get state() { return this.gated ? 'suspended' : super.state; }
    resume() {
      if (never || !navigator.userActivation.hasBeenActive)
        return Promise.reject(new DOMException('not allowed to start', 'NotAllowedError'));
      this.gated = false;
      return super.resume();
    }
  };
  delete window.webkitAudioContext;
}

const audio = (page) => page.evaluate(() => window.airportAudio?.status() ?? null);
const sounds = (s) => s.events.filter((e) => e.kind === 'sound');

async function openLevel(page) {
  await page.goto(server.url + '?test=1');
  await h.ready(page);
  await page.evaluate(() => airportTest.pause(true));
  const s = await h.stepUntil(page, 120, (st) => st.sceneIndex > 0 && st.player, 1);
  assert.ok(s.player, 'a level with its player is on');
  return s;
}

// The sound button's centre in CSS pixels: 84 canvas units in from the top right,
// the canvas scaled to fit 1080 x 1920.
const soundButton = (page) => page.evaluate(() => {
  const r = document.getElementById('canvas').getBoundingClientRect();
  const k = Math.min(r.width / 1080, r.height / 1920);
  return { x: r.right - 84 * k, y: r.top + 84 * k };
});

test('after the first tap the audio context runs and cues are scheduled', async () => {
  const { context, page, log } = await h.phone(browser);
  await page.addInitScript(phonePolicy, false);
  await openLevel(page);
  let a = await audio(page);
  assert.notEqual(a.state, 'running', 'no sound before a touch');
  assert.ok(a.sounds >= 12, `every sound was handed over: ${a.sounds}`);

  const finger = await h.touch(page);
  await finger.tap(195, 600);
  await page.waitForFunction(() => airportAudio.status().state === 'running', null, { timeout: 10000 });
  await page.evaluate(() => airportTest.bot('success'));
  const s = await h.stepUntil(page, 60 * 20, (st) => sounds(st).length >= 5);
  a = await audio(page);
  assert.ok(sounds(s).length >= 5, 'the game asked for cues');
  assert.ok(a.scheduled >= 5, `cues were scheduled: ${JSON.stringify(a)}`);
  assert.ok(a.music >= 0, 'the music plays');

  // A hidden page holds the sound still; shown again, it goes on.
  const setHidden = (hidden) => page.evaluate((hide) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hide ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await page.waitForFunction(() => airportAudio.status().state === 'suspended', null, { timeout: 10000 });
  const before = (await audio(page)).scheduled;
  await h.stepUntil(page, 60 * 5);
  assert.equal((await audio(page)).scheduled, before, 'no cue is scheduled while hidden');
  await setHidden(false);
  await page.waitForFunction(() => airportAudio.status().state === 'running', null, { timeout: 10000 });
  assert.deepEqual(h.errorsIn(log), []);
  await context.close();
});

test('with audio blocked the game still plays, and says so once', async (t) => {
  const cases = [
    ['no Web Audio at all', () => { delete window.AudioContext; delete window.webkitAudioContext; }, /\[audio\] no sound/],
    ['a context that never may start', phonePolicy, /\[audio\] sound starts with the first touch/, true],
  ];
  for (const [name, block, line, arg] of cases) {
    await t.test(name, async () => {
      const { context, page, log } = await h.phone(browser);
      await page.addInitScript(block, arg);
      const start = await openLevel(page);
      const finger = await h.touch(page);
      await finger.tap(195, 600);
      await page.evaluate(() => airportTest.bot('success'));
      const s = await h.stepUntil(page, 60 * 20, (st) => sounds(st).length >= 5);
      assert.ok(s.player.z > start.player.z + 20, `the run went on: z ${s.player.z}`);
      assert.ok(sounds(s).length >= 5, 'cues are traced as ever');
      assert.equal(log.filter((m) => /\[audio\]/.test(m.text)).length, 1, JSON.stringify(log));
      assert.ok(log.some((m) => line.test(m.text)), JSON.stringify(log));
      const a = await audio(page);
      assert.equal(a.scheduled, 0, 'nothing was scheduled');
      assert.deepEqual(h.errorsIn(log), []);
      await context.close();
    });
  }
});

test('the sound button mutes the game, and the setting survives a reload', async () => {
  const { context, page, log } = await h.phone(browser);
  const start = await openLevel(page);
  const finger = await h.touch(page);
  const b = await soundButton(page);
  await finger.tap(b.x, b.y);
  let s = await h.stepUntil(page, 30);
  assert.equal(s.prefs.sound, 0, 'sound is off');
  assert.equal(s.player.z, start.player.z, 'the press on the button did not start the run');

  await page.reload();
  await openLevel(page);
  await finger.tap(195, 600);
  await page.evaluate(() => airportTest.bot('success'));
  s = await h.stepUntil(page, 60 * 20, (st) => st.events.some((e) => e.kind === 'haptics' && e.ms !== undefined));
  assert.equal(s.prefs.sound, 0, 'still off after the reload');
  assert.ok(s.events.some((e) => e.kind === 'haptics' && e.ms !== undefined), 'the run went on');
  assert.deepEqual(sounds(s), [], 'no cue while muted');
  assert.equal((await audio(page)).scheduled, 0);
  assert.deepEqual(h.errorsIn(log), []);
  await context.close();
});
