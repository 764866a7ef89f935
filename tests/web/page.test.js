// The web page as a phone browser sees it: loading, layout, pointer input, storage
// and errors. The game's own flow is in game.test.js.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const h = require('./harness');

let browser;
let server;
h.shareBrowser((b, s) => { browser = b; server = s; });

test('the page loads without console errors, fills a portrait phone and draws', async () => {
  const { context, page, log } = await h.phone(browser);
  await page.goto(server.url);
  await h.ready(page);
  await page.waitForTimeout(300);  // a few more frames after the first
  assert.deepEqual(h.errorsIn(log), []);
  assert.equal(await page.title(), 'Airport Runner');
  assert.equal(await page.evaluate(() => document.getElementById('error').hidden), true);
  // Without ?test=1 the test hook does not exist.
  assert.equal(await page.evaluate(() => typeof window.airportTest), 'undefined');

  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { w: c.width, h: c.height, cssW: r.width, cssH: r.height };
  });
  assert.deepEqual(canvas, { w: 780, h: 1688, cssW: 390, cssH: 844 });
  const shot = await page.locator('#canvas').screenshot();
  assert.ok(await h.distinctColours(page, shot) > 20, 'the canvas shows a picture');

  // The page cannot be scrolled or zoomed by a gesture.
  const style = await page.evaluate(() => getComputedStyle(document.getElementById('canvas')).touchAction);
  assert.equal(style, 'none');
  await context.close();
});

test('a wide window keeps a portrait column and a resize follows it', async () => {
  const { context, page, log } = await h.phone(browser, {
    viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1, isMobile: false, hasTouch: false,
  });
  await page.goto(server.url);
  await h.ready(page);
  const size = () => page.evaluate(() => [canvas.width, canvas.height]);
  assert.deepEqual(await size(), [405, 720]);
  await page.setViewportSize({ width: 600, height: 1000 });
  await page.waitForFunction(() => canvas.width === 600 && canvas.height === 1000);
  assert.deepEqual(h.errorsIn(log), []);
  await context.close();
});

test('the primary pointer reaches the game in pixels from the bottom left', async () => {
  const { context, page } = await h.phone(browser);
  await page.goto(server.url + '?test=1');
  await h.ready(page);
  await page.evaluate(() => airportTest.pause(true));
  const step = async () => {
    await page.evaluate(() => airportTest.step(1));
    return (await h.state(page)).pointer;
  };
  const finger = await h.touch(page);

  // A tap that begins and ends between two frames still counts as one press.
  await finger.tap(100, 200);
  assert.deepEqual(await step(), { down: true, held: true, x: 200, y: (844 - 200) * 2 });
  assert.equal((await step()).held, false);

  // Held and dragged: the position follows; a second finger is ignored.
  await finger.down(50, 800);
  assert.deepEqual(await step(), { down: true, held: true, x: 100, y: 88 });
  await finger.move(300, 790);
  assert.deepEqual(await step(), { down: false, held: true, x: 600, y: 108 });
  await finger.up();
  await finger.twoFingers([60, 400], [300, 400], [350, 100]);
  const p = await step();
  assert.equal(p.held, true);
  assert.equal(p.x, 120, 'the second finger does not move the pointer');
  await finger.up();

  // The mouse works the same (left button only).
  await page.mouse.move(195, 422);
  await page.mouse.down({ button: 'right' });
  assert.equal((await step()).held, false);
  await page.mouse.up({ button: 'right' });
  await page.mouse.down();
  assert.deepEqual(await step(), { down: true, held: true, x: 390, y: 844 });
  await page.mouse.up();
  assert.equal((await step()).held, false);

  // And a pen.
  const cdp = await context.newCDPSession(page);
  const pen = (type, x, y) => cdp.send('Input.dispatchMouseEvent', {
    type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1,
    pointerType: 'pen',
  });
  await pen('mousePressed', 10, 10);
  assert.deepEqual(await step(), { down: true, held: true, x: 20, y: (844 - 10) * 2 });
  await pen('mouseReleased', 10, 10);
  assert.equal((await step()).held, false);
  await context.close();
});

// Phone browsers differ: fullscreen, orientation lock and vibration may each be
// missing (iPhone Safari) or refuse; the game uses what is there and never fails.
test('fullscreen, orientation lock and vibration are used only where they exist', async (t) => {
  const cases = [
    ['all present', false, { fullscreen: 1, lock: ['portrait'] }],
    ['all missing', true, { fullscreen: 0, lock: [] }],
  ];
  for (const [name, missing, expected] of cases) {
    await t.test(name, async () => {
      const { context, page, log } = await h.phone(browser);
      await context.addInitScript((gone) => {
        window.calls = { fullscreen: 0, lock: [], vibrate: [] };
        const el = Element.prototype;
        if (gone) {
          delete el.requestFullscreen;
          Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false });
          Object.defineProperty(screen, 'orientation', { get: () => undefined });
          delete Navigator.prototype.vibrate;
          return;
        }
        el.requestFullscreen = function () { calls.fullscreen++; return Promise.resolve(); };
        Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => true });
        screen.orientation.lock = (o) => { calls.lock.push(o); return Promise.reject(new Error('no')); };
        Navigator.prototype.vibrate = (ms) => { calls.vibrate.push(ms); return true; };
      }, missing);
      await page.goto(server.url + '?test=1');
      await h.ready(page);
      await page.evaluate(() => airportTest.pause(true));
      const finger = await h.touch(page);
      await finger.tap(100, 100);
      await finger.tap(120, 100);
      // Play until the game has vibrated a few times (luggage picked up).
      await page.evaluate(() => airportTest.bot('success'));
      const vibrations = (st) => st.events.filter((e) => e.kind === 'haptics' && e.ms !== undefined)
        .map((e) => e.ms);
      const s = await h.stepUntil(page, 60 * 60, (st) => vibrations(st).length >= 3);
      assert.ok(vibrations(s).length >= 3, 'the game vibrated');
      const calls = await page.evaluate(() => window.calls);
      assert.deepEqual({ fullscreen: calls.fullscreen, lock: calls.lock }, expected);
      assert.deepEqual(calls.vibrate, missing ? [] : vibrations(s));
      assert.deepEqual(h.errorsIn(log), []);
      await context.close();
    });
  }
});

// Bad scene data in a package of its own, served in place of the real one.
function badPackage(name, breakIt) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ar-bad-'));
  const assets = path.join(dir, 'assets');
  fs.cpSync(h.assetsDir, assets, { recursive: true });
  breakIt(assets);
  execFileSync('/usr/bin/python3', [
    '/usr/share/emscripten/tools/file_packager.py', path.join(dir, 'assets.data'),
    '--preload', `${assets}@/assets`, `--js-output=${path.join(dir, 'assets.js')}`, '--no-node',
  ], { stdio: 'ignore' });
  return { name, dir };
}

const firstScene = (assets) =>
  JSON.parse(fs.readFileSync(path.join(assets, 'build.json'), 'utf8')).scenes[0];

test('bad scene data and missing files are shown on the page as a clear error', async (t) => {
  const cases = [
    [badPackage('a scene that is not JSON', (a) =>
      fs.writeFileSync(path.join(a, firstScene(a)), '{"objects": [')), /scene data: .*launch/],
    [badPackage('an object of a class that does not exist', (a) => {
      const file = path.join(a, firstScene(a));
      const scene = JSON.parse(fs.readFileSync(file, 'utf8'));
      scene.objects[0].components.push({ type: 'NoSuchClass' });
      fs.writeFileSync(file, JSON.stringify(scene));
    }), /scene data: .*launch.*NoSuchClass/],
    [{ name: 'a data package that cannot be fetched', dir: null }, /could not start.*assets\.data/],
  ];
  for (const [pkg, expected] of cases) {
    await t.test(pkg.name, async () => {
      const bad = await h.serve(h.buildDir, pkg.dir ? {
        '/assets.js': path.join(pkg.dir, 'assets.js'),
        '/assets.data': path.join(pkg.dir, 'assets.data'),
      } : { '/assets.data': '/nonexistent/assets.data' });
      const { context, page, log } = await h.phone(browser);
      await page.goto(bad.url);
      await page.waitForSelector('#error:not([hidden])', { timeout: 30000 });
      const text = await page.textContent('#error');
      assert.match(text, expected);
      if (pkg.dir) assert.equal(log.filter((m) => m.type === 'pageerror').length, 0, 'no crash');
      await context.close();
      await bad.close();
      if (pkg.dir) fs.rmSync(pkg.dir, { recursive: true, force: true });
    });
  }
});

test('the single file runs without a single request', async () => {
  const file = path.join(h.buildDir, 'airport-runner.html');
  const html = fs.readFileSync(file, 'utf8');
  assert.doesNotMatch(html, /(src|href)="(?!data:)/);
  const { context, page, log } = await h.phone(browser);
  const requests = [];
  await context.route('**/*', (route) => {
    requests.push(route.request().url());
    route.abort();
  });
  await page.setContent(html);
  await h.ready(page);
  assert.equal(await page.evaluate(() => document.getElementById('error').hidden), true);
  assert.deepEqual(requests, []);
  assert.deepEqual(h.errorsIn(log), []);
  await context.close();
});
