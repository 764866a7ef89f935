// The game's service worker: it keeps one build of the game for playing offline.
// scripts/web.sh writes the build's content hash and its file list in place of the
// two markers below; the page asks for every file with that hash (?v=...), so a
// file of one build can never stand in for a file of another.
//
// The page itself is asked of the network first, so one reload after a new build is
// published shows the new build: its files carry the new hash, which the old cache
// does not hold, so they come from the network too. Offline (or on a network that
// does not answer in time) the kept page of the kept build is shown. A new worker
// takes over at once and drops every older build's cache.
'use strict';

const BUILD = '__AR_BUILD__';
const FILES = __AR_FILES__;
const CACHE = 'airport-runner-' + BUILD;
const PAGE = './';
const NETWORK_WAIT_MS = 4000;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Past the browser's HTTP cache, so that the files are the ones of this build.
    await cache.addAll([PAGE, ...FILES].map((f) => new Request(f, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('airport-runner-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The network's answer within NETWORK_WAIT_MS, else null.
function fromNetwork(request) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), NETWORK_WAIT_MS);
    fetch(request, { cache: 'no-cache' }).then((response) => {
      clearTimeout(timer);
      resolve(response.ok ? response : null);
    }, () => {
      clearTimeout(timer);
      resolve(null);
    });
  });
}

// A page of another build means a new one is published: this worker is replaced
// (the new one keeps that build) while the page goes on with the new build's files.
async function checkBuild(response) {
  const text = await response.text();
  const m = /<meta name="ar-build" content="([^"]*)">/.exec(text);
  if (m && m[1] !== BUILD) await self.registration.update();
}

async function page(event) {
  const fresh = await fromNetwork(event.request);
  if (fresh) {
    event.waitUntil(checkBuild(fresh.clone()).catch(() => {}));
    return fresh;
  }
  const cache = await caches.open(CACHE);
  return (await cache.match(PAGE)) || Response.error();
}

async function file(request) {
  const cache = await caches.open(CACHE);
  return (await cache.match(request)) || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') event.respondWith(page(event));
  else event.respondWith(file(request));
});
