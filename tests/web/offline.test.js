// The installed game: kept by its service worker after the first visit, it starts
// with no network; a new build replaces the old one in one reload, never mixed;
// the manifest makes it installable, full-screen and portrait.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const h = require('./harness');

let browser;
before(async () => {
  browser = await h.launch();
});
after(async () => {
  await browser?.close();
});

// A phone that visits `server` once and waits until the worker controls the page.
async function firstVisit(server, query = '') {
  const phone = await h.phone(browser);
  await phone.page.goto(server.url + query);
  await h.ready(phone.page);
  await phone.page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
  return phone;
}

const buildOf = (page) => page.evaluate(() => ({
  build: document.querySelector('meta[name="ar-build"]').content,
  mark: window.arBuildMark || null,
  // Every file the page asked for since it was opened.
  files: performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname + new URL(e.name).search),
}));

const panelShown = (page) => page.evaluate(() => !document.getElementById('error').hidden);

test('after the first visit the game starts and plays with no network', async () => {
  const server = await h.serve(h.buildDir);
  const { context, page, log } = await firstVisit(server, '?test=1');
  try {
    const first = await buildOf(page);
    server.setOffline(true);
    const asked = server.requests.length;
    await page.reload();
    await h.ready(page);
    assert.equal(await panelShown(page), false);
    assert.deepEqual(await buildOf(page).then((b) => b.build), first.build);
    // It plays: the level is on and frames advance.
    await page.evaluate(() => airportTest.pause(true));
    const s = await h.stepUntil(page, 120, (st) => st.sceneIndex > 0 && st.player, 1);
    assert.ok(s.sceneIndex > 0 && s.player, JSON.stringify(s.error));
    assert.equal(server.requests.length, asked, 'nothing reached the server');
    assert.deepEqual(h.errorsIn(log), []);
  } finally {
    await context.close();
    await server.close();
  }
});

// A copy of the build with its own code (marked) and so its own stamp.
function newBuild() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ar-build-'));
  fs.cpSync(h.buildDir, dir, { recursive: true });
  fs.appendFileSync(path.join(dir, 'airport.js'), "\nwindow.arBuildMark = 'new';\n");
  const version = execFileSync('/usr/bin/python3', [path.join(h.root, 'web', 'stamp.py'), dir],
                               { encoding: 'utf8' }).trim();
  return { dir, version };
}

test('a new build replaces the old one in one reload, never a mix of the two', async () => {
  const server = await h.serve(h.buildDir);
  const { context, page, log } = await firstVisit(server);
  const next = newBuild();
  try {
    const old = await buildOf(page);
    assert.notEqual(old.build, next.version);
    assert.equal(old.mark, null);

    server.publish(next.dir);
    await page.reload();
    await h.ready(page);
    const now = await buildOf(page);
    assert.equal(now.build, next.version);
    assert.equal(now.mark, 'new', 'the new code runs');
    const gameFiles = now.files.filter((f) => /\/(airport|assets)\./.test(f));
    assert.deepEqual(gameFiles.map((f) => f.replace(/\?.*/, '')).sort(),
                     ['/airport.js', '/airport.wasm', '/assets.data', '/assets.js']);
    for (const f of gameFiles) assert.ok(f.endsWith('?v=' + next.version), `${f} is of the new build`);
    assert.equal(await panelShown(page), false);

    // The new worker takes over and keeps only the new build; offline it is the one.
    const kept = () => page.evaluate(() => caches.keys());
    for (let i = 0; i < 150 && JSON.stringify(await kept()) !== JSON.stringify(['airport-runner-' + next.version]); ++i)
      await page.waitForTimeout(200);
    assert.deepEqual(await kept(), ['airport-runner-' + next.version]);
    server.setOffline(true);
    await page.reload();
    await h.ready(page);
    const offline = await buildOf(page);
    assert.deepEqual([offline.build, offline.mark], [next.version, 'new']);
    assert.deepEqual(h.errorsIn(log), []);
  } finally {
    await context.close();
    await server.close();
    fs.rmSync(next.dir, { recursive: true, force: true });
  }
});

test('the manifest makes it installable, full-screen and portrait', async () => {
  const server = await h.serve(h.buildDir);
  const { context, page } = await firstVisit(server);
  try {
    const manifest = JSON.parse(fs.readFileSync(path.join(h.buildDir, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.display, 'fullscreen');
    assert.equal(manifest.orientation, 'portrait');
    // PNG icons of the sizes they claim (width and height from the IHDR chunk).
    for (const icon of manifest.icons.filter((i) => i.type === 'image/png')) {
      const png = fs.readFileSync(path.join(h.buildDir, icon.src));
      assert.equal(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.sizes, icon.src);
    }
    // Chromium's own verdict on "Add to Home Screen".
    const cdp = await context.newCDPSession(page);
    // (A test browser's profile is a private one, which no page can change.)
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);
    const { url, errors, data } = await cdp.send('Page.getAppManifest');
    assert.match(url, /manifest\.webmanifest$/);
    assert.deepEqual(errors, []);
    assert.ok(data.length > 0);
  } finally {
    await context.close();
    await server.close();
  }
});

test('the single file stays one file of at most 2 MB, with no service worker', () => {
  const file = path.join(h.buildDir, 'airport-runner.html');
  const html = fs.readFileSync(file, 'utf8');
  assert.ok(fs.statSync(file).size <= 2 * 1024 * 1024, `${fs.statSync(file).size} bytes`);
  assert.doesNotMatch(html, /serviceWorker|sw\.js|rel="manifest"/);
});
