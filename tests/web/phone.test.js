// What a phone does to a page: hides it (a call, the app switcher, a locked
// screen), freezes it, fills or refuses its storage, and cancels touches. The game
// pauses and resumes without a jump, keeps whatever progress it can read, and lets
// go of a finger the browser took away.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

let browser;
let server;
h.shareBrowser((b, s) => { browser = b; server = s; });

const kFrame = 1 / 60;

// A phone page, closed however the test ends (a frozen page left open would stall
// the browser for the tests after it).
async function withPhone(options, body) {
  const phone = await h.phone(browser, options);
  try {
    await body(phone);
  } finally {
    await phone.context.close();
  }
}

const panelShown = (page) => page.evaluate(() => !document.getElementById('error').hidden);

// The page as the browser reports it when it is hidden or shown again.
const setVisibility = (page, visible) => page.evaluate((v) => {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (v ? 'visible' : 'hidden') });
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => !v });
  document.dispatchEvent(new Event('visibilitychange'));
}, visible);

test('hidden, then shown: nothing moves meanwhile and play resumes without a jump', async (t) => {
  // Hidden by the page's visibility (the browser may go on running frames), or
  // frozen outright, so that no frame runs and the clock has jumped on return.
  const ways = [
    ['the page is hidden', true, (page) => setVisibility(page, false), (page) => setVisibility(page, true)],
    ['the page is frozen', false, (page, cdp) => cdp.send('Page.setWebLifecycleState', { state: 'frozen' }),
     (page, cdp) => cdp.send('Page.setWebLifecycleState', { state: 'active' })],
  ];
  for (const [name, readable, hide, show] of ways) {
    await t.test(name, () => withPhone({}, async ({ context, page, log }) => {
      const cdp = await context.newCDPSession(page);
      // The browser's own clock drives the frames here, as in play.
      await page.goto(server.url + '?test=1&wallclock=1');
      await h.ready(page);
      // Into the run by stepped frames (quick), then on the browser's clock.
      await page.evaluate(() => { airportTest.pause(true); airportTest.bot('success'); });
      await h.stepUntil(page, 600, (st) => st.player?.z > 2, 30);
      await page.evaluate(() => airportTest.pause(false));
      await page.waitForFunction((f) => airportTest.state().frame >= f + 3, (await h.state(page)).frame,
                                 { timeout: 10000, polling: 100 });

      // A frozen page answers nothing; the last frame before it is where it stopped.
      const before = await h.state(page);
      await hide(page, cdp);
      const hidden = readable ? await h.state(page) : before;
      await new Promise((r) => setTimeout(r, 1500));
      if (readable) {
        const during = await h.state(page);
        assert.equal(during.frame, hidden.frame, 'no frame runs while hidden');
        assert.equal(during.time, hidden.time);
        assert.deepEqual(during.player, hidden.player);
        assert.equal(during.sceneIndex, hidden.sceneIndex);
        assert.equal(during.level, hidden.level);
        // The sound is held with the game.
        const audio = await page.evaluate(() => window.airportAudio?.status());
        assert.equal(audio?.paused, true, JSON.stringify(audio));
      }
      await show(page, cdp);

      // (Drawn frames are slow in a software GL on a busy machine: a few suffice.)
      await page.waitForFunction((f) => airportTest.state().frame >= f + 4, hidden.frame,
                                 { timeout: 60000, polling: 100 });
      const after = await h.state(page);
      const dt = new Map(after.frameTimes);
      const back = [...dt.keys()].filter((f) => f > hidden.frame && dt.get(f) !== undefined);
      // Frames run on after the last one read before hiding, each at most a few
      // steps long: the time away never comes back as a burst of catch-up steps.
      assert.ok(back.length >= 4, JSON.stringify(after.frameTimes.slice(-12)));
      for (const f of back) assert.ok(dt.get(f) <= 0.1 + 1e-6, `frame ${f}: ${dt.get(f)} s`);
      // The frame that came back from the pause ran one plain frame long.
      assert.ok(after.resumedAt > before.frame, JSON.stringify({ resumedAt: after.resumedAt, before: before.frame }));
      const first = readable ? hidden.frame + 1 : after.resumedAt;
      assert.ok(Math.abs(dt.get(first) - kFrame) < 1e-6,
                `the first frame back is one plain frame long: ${dt.get(first)}`);
      assert.equal(await page.evaluate(() => window.airportAudio?.status().paused), false);
      assert.ok(after.time - hidden.time < 1.5, `the game's clock skipped the time away: ${after.time - hidden.time} s`);
      assert.equal(await panelShown(page), false);
      assert.deepEqual(h.errorsIn(log), []);
    }));
  }
});

// Seeds the stored progress, then makes the store fail one way or another.
function breakStorage([key, how]) {
  {
    if (how !== 'missing') localStorage.setItem(key, 'check=1\nlevel=5\nsceneIndex=1\n#end\n');
    const proto = Storage.prototype;
    const getItem = proto.getItem;
    if (how === 'missing') {
      Object.defineProperty(window, 'localStorage', { get: () => undefined });
    } else if (how === 'blocked') {
      Object.defineProperty(window, 'localStorage', {
        get() { throw new DOMException('The operation is insecure.', 'SecurityError'); },
      });
    } else if (how === 'full') {
      proto.setItem = function () { throw new DOMException('exceeded the quota', 'QuotaExceededError'); };
    } else if (how === 'write throws') {
      proto.setItem = function () { throw new Error('disk I/O error'); };
    } else if (how === 'read throws') {
      proto.getItem = function (k) { if (k === key) throw new Error('disk I/O error'); return getItem.call(this, k); };
    }
    window.storedNow = () => { try { return getItem.call(window.__realStorage, key); } catch (e) { return null; } };
  }
}

test('storage that fails: play goes on, one line says so, readable progress is kept', async (t) => {
  const stored = 'check=1\nlevel=5\nsceneIndex=1\n#end\n';
  // [failure, level played, what storage holds after a won level]
  const cases = [
    ['missing', 1, null],
    ['blocked', 1, stored],
    ['full', 5, stored],
    ['write throws', 5, stored],
    ['read throws', 1, stored],
  ];
  for (const [how, level, after] of cases) {
    await t.test(how, () => withPhone({}, async ({ context, page, log }) => {
      await context.addInitScript(() => { window.__realStorage = window.localStorage; });
      await context.addInitScript(breakStorage, [h.prefsKey, how]);
      await page.goto(server.url + '?test=1');
      await h.ready(page);
      await page.evaluate(() => airportTest.pause(true));
      let s = await h.stepUntil(page, 120, (st) => st.sceneIndex > 0 && st.player, 1);
      assert.equal(s.error, '');
      assert.equal(s.level, level, 'the level played is the stored one whenever it can be read');
      await page.evaluate(() => airportTest.bot('success'));
      s = await h.stepUntil(page, 60 * 180, (st) => st.level > level);
      assert.equal(s.level, level + 1, 'a won level goes on in memory');
      assert.equal(await page.evaluate(() => window.storedNow()), after,
                   'what was stored is never lost to a failed write');
      const lines = log.filter((m) => /storage/i.test(m.text));
      assert.equal(lines.length, 1, JSON.stringify(lines));
      const note = await page.evaluate(() => {
        const el = document.getElementById('note');
        return { shown: !el.hidden, text: el.textContent };
      });
      assert.ok(note.shown && /storage/i.test(note.text) && /until the page closes/.test(note.text),
                JSON.stringify(note));
      assert.equal(await panelShown(page), false);
      assert.deepEqual(h.errorsIn(log), []);
    }));
  }
});

test('working storage: no line on the page, and persistent storage is asked for', () => withPhone({}, async ({ context, page, log }) => {
  await context.addInitScript(() => {
    window.persistAsked = 0;
    if (navigator.storage) {
      navigator.storage.persisted = () => Promise.resolve(false);
      navigator.storage.persist = () => { window.persistAsked++; return Promise.resolve(true); };
    }
  });
  await page.goto(server.url + '?test=1');
  await h.ready(page);
  await page.waitForFunction(() => window.arStoragePersisted === true);
  assert.equal(await page.evaluate(() => window.persistAsked), 1);
  assert.equal(await page.evaluate(() => document.getElementById('note').hidden), true);
  assert.equal((await h.state(page)).prefsWarned, false);
  assert.deepEqual(h.errorsIn(log), []);
}));

// A landscape phone: the game is a portrait column with room on either side.
test('a cancelled touch and a finger that leaves the canvas count as released', () => withPhone({ viewport: { width: 844, height: 390 } }, async ({ context, page }) => {
  await page.goto(server.url + '?test=1');
  await h.ready(page);
  assert.equal(await panelShown(page), false);
  await page.evaluate(() => airportTest.pause(true));
  const step = async () => {
    await page.evaluate(() => airportTest.step(1));
    return (await h.state(page)).pointer;
  };
  const cdp = await context.newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })),
  });
  const mid = 422;

  await touch('touchStart', [[mid, 200]]);
  assert.equal((await step()).held, true);
  await touch('touchCancel', []);
  assert.equal((await step()).held, false, 'pointercancel lets go');

  await touch('touchStart', [[mid, 200]]);
  await touch('touchMove', [[mid + 40, 200]]);
  assert.equal((await step()).held, true);
  await touch('touchMove', [[mid + 300, 200]]);
  assert.equal((await step()).held, false, 'off the canvas lets go');
  await touch('touchMove', [[mid + 20, 200]]);
  assert.equal((await step()).held, false, 'and coming back does not press again');
  await touch('touchEnd', []);

  // The first finger steers; a second one neither presses nor moves it.
  await touch('touchStart', [[mid, 200]]);
  await touch('touchStart', [[mid, 200], [mid + 50, 300]]);
  await touch('touchMove', [[mid, 200], [mid + 60, 100]]);
  const p = await step();
  assert.equal(p.held, true);
  assert.equal(p.x, (await step()).x);
  await touch('touchEnd', []);
  assert.equal((await step()).held, false);
}));

test('no pull-to-refresh, double-tap zoom, text selection or long-press menu', () => withPhone({}, async ({ page }) => {
  await page.goto(server.url);
  await h.ready(page);
  const styles = await page.evaluate(() => {
    const c = getComputedStyle(document.getElementById('canvas'));
    const b = getComputedStyle(document.body);
    const html = getComputedStyle(document.documentElement);
    return { touch: c.touchAction, select: b.userSelect, overscroll: html.overscrollBehaviorY,
             viewport: document.querySelector('meta[name=viewport]').content };
  });
  assert.equal(styles.touch, 'none');
  assert.equal(styles.select, 'none');
  assert.equal(styles.overscroll, 'none');
  assert.match(styles.viewport, /user-scalable=no/);
  const prevented = await page.evaluate(() => ['contextmenu', 'dblclick', 'selectstart'].map((type) => {
    const e = new MouseEvent(type, { bubbles: true, cancelable: true });
    document.getElementById('canvas').dispatchEvent(e);
    return e.defaultPrevented;
  }));
  assert.deepEqual(prevented, [true, true, true]);
  // A double tap and a long press leave the page as it was.
  const finger = await h.touch(page);
  await finger.tap(195, 400);
  await finger.tap(195, 400);
  await finger.down(195, 400);
  await page.waitForTimeout(900);
  await finger.up();
  const view = await page.evaluate(() => ({ scale: visualViewport.scale, y: scrollY,
                                            selected: String(getSelection()) }));
  assert.deepEqual(view, { scale: 1, y: 0, selected: '' });
}));

// A phone with a notch and a home bar (the DevTools protocol's emulated insets):
// the level badge, the progress bar and the buttons sit below the notch and above
// the bar, while the picture and the backgrounds still fill the screen.
test('emulated safe-area insets keep the interface clear of the notch and the home bar', () => withPhone({}, async ({ context, page, log }) => {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 47, bottom: 34, left: 0, right: 0 } });
  await page.goto(server.url + '?test=1');
  await h.ready(page);
  await page.evaluate(() => airportTest.pause(true));
  const s = await h.stepUntil(page, 120, (st) => st.sceneIndex > 0 && st.player, 1);
  const [w, hgt] = s.canvas;
  assert.deepEqual(s.safeInsets, [0, 34 * 2, 0, 47 * 2], 'the insets reach the game in buffer pixels');
  const [l, b, r, t] = s.safeInsets;
  const full = (e) => e.rect[0] <= 0.5 && e.rect[1] <= 0.5 && e.rect[2] >= w - 1 && e.rect[3] >= hgt - 1;
  const placed = s.ui.filter((e) => !full(e) && e.rect[1] < hgt && e.rect[1] + e.rect[3] > 0);
  assert.ok(placed.length > 5, JSON.stringify(s.ui.map((e) => e.name)));
  for (const e of placed) {
    const [x, y, ew, eh] = e.rect;
    assert.ok(x >= l - 0.5 && x + ew <= w - r + 0.5 && y >= b - 0.5 && y + eh <= hgt - t + 0.5,
              `${e.name} at ${e.rect.map((v) => v.toFixed(0))} keeps clear of ${s.safeInsets}`);
  }
  // Without insets the same interface reaches higher: the margin made a difference.
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: {} });
  await page.evaluate(() => { airportTest.pause(false); });
  await page.waitForFunction(() => airportTest.state().safeInsets.every((v) => v === 0), null, { timeout: 30000, polling: 200 });
  const bare = await h.state(page);
  const top = (st) => Math.max(...st.ui.filter((e) => !full(e) && e.rect[1] < hgt).map((e) => e.rect[1] + e.rect[3]));
  assert.ok(top(bare) > top(s) + 50, `${top(bare)} against ${top(s)}`);
  assert.deepEqual(h.errorsIn(log), []);
}));
