// Shared set-up of the browser tests: a static server for build-web/ on 127.0.0.1,
// Debian's chromium through playwright-core (never a downloaded browser), a phone
// with touch, touch gestures through the DevTools protocol (real pointer events of
// type "touch"), and readers of the game's state through its test hook.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { before, after } = require('node:test');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '..', '..');
const buildDir = process.env.AR_WEB_BUILD || path.join(root, 'build-web');
const assetsDir = process.env.AR_WEB_ASSETS || path.join(root, 'assets');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

// Serves `dir`; `overrides` maps a request path to another file (bad data packages).
// The answer can change its folder (a new build published) or drop every request
// (the network gone).
function serve(dir, overrides = {}) {
  const requests = [];
  let root = dir;
  let offline = false;
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    if (offline) {
      req.socket.destroy();
      return;
    }
    const url = new URL(req.url, 'http://127.0.0.1');
    requests.push(url.pathname + url.search);
    let name = url.pathname === '/' ? '/index.html' : url.pathname;
    let file = overrides[name] || path.join(root, path.normalize(name).replace(/^(\.\.[/\\])+/, ''));
    if (!file.startsWith(root) && !overrides[name]) file = '';
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404, { 'Content-Type': 'text/plain' });
        res.end('not found');
        return;
      }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                           'Cache-Control': 'no-store' });
      res.end(body);
    });
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/`, requests,
        publish: (d) => { root = d; },
        setOffline: (on) => {
          offline = on;
          if (on) for (const s of sockets) s.destroy();
        },
        close: () => new Promise((r) => { for (const s of sockets) s.destroy(); server.close(r); }),
      });
    });
  });
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

async function launch(extraArgs = []) {
  const args = [...extraArgs, '--headless', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumPath(), args, headless: true });
}

// One browser and one server of build-web/ for all the tests of a file: started
// before the first test, closed after the last; `use` is handed them once started.
function shareBrowser(use) {
  let browser;
  let server;
  before(async () => {
    browser = await launch();
    server = await serve(buildDir);
    use(browser, server);
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
}

// Where the game keeps its progress in localStorage.
const prefsKey = 'airport-runner.prefs';

// The end of a level in a state's events: its analytics outcome ("Complete", "Fail").
const outcome = (s) => s.events.find((e) => e.kind === 'analytics' && e.status !== 'Start');

// A phone-sized portrait page with touch events.
async function phone(browser, options = {}) {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true,
    hasTouch: true, ...options,
  });
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => log.push({ type: 'pageerror', text: e.message }));
  return { context, page, log };
}

const errorsIn = (log) => log.filter((m) => m.type === 'error' || m.type === 'pageerror');

async function state(page) {
  return page.evaluate(() => window.airportTest.state());
}

// Waits for the first drawn frame of a page opened with the test hook.
async function ready(page) {
  await page.waitForFunction(() => window.arFirstFrameMs !== undefined ||
                                   !document.getElementById('error').hidden,
                             null, { timeout: 30000 });
}

// Steps the game `frames` frames of 1/60 s (no drawing), in chunks, until `until`
// holds for the state or the frames run out; returns the last state.
async function stepUntil(page, frames, until = () => false, chunk = 60) {
  let s = await state(page);
  for (let done = 0; done < frames && !until(s); done += chunk) {
    await page.evaluate((n) => window.airportTest.step(n), Math.min(chunk, frames - done));
    s = await state(page);
  }
  return s;
}

// Touch gestures through the DevTools protocol: the page sees touch events and
// pointer events of type "touch", as on a phone. Coordinates are CSS pixels.
async function touch(page) {
  const cdp = await page.context().newCDPSession(page);
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })),
  });
  return {
    down: (x, y) => send('touchStart', [[x, y]]),
    move: (x, y) => send('touchMove', [[x, y]]),
    up: () => send('touchEnd', []),
    // Two fingers: the first keeps still, the second moves.
    twoFingers: async (a, b, b2) => {
      await send('touchStart', [a]);
      await send('touchStart', [a, b]);
      await send('touchMove', [a, b2]);
    },
    tap: async (x, y) => { await send('touchStart', [[x, y]]); await send('touchEnd', []); },
  };
}

// How many distinct colours a PNG shows, counted in the page (no decoder needed here).
async function distinctColours(page, png) {
  const uri = 'data:image/png;base64,' + png.toString('base64');
  return page.evaluate(async (src) => {
    const img = new Image();
    img.src = src;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4 * 7) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return seen.size;
  }, uri);
}

module.exports = { root, buildDir, assetsDir, serve, launch, shareBrowser, prefsKey, outcome, phone,
                   errorsIn, state, ready, stepUntil, touch, distinctColours };
