// Keeps the whole site in the browser's cache so the game plays offline after the first visit.
// The cache is named by the build's hash (written in by tools/make_site.py): a new build is a new
// service worker, which fills its own cache, takes over, and drops the old one.
'use strict';
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'runner-' + VERSION;

self.addEventListener('install', (event) => {
  // Past the browser's own cache, which a host's headers may let hold the last build's files.
  const fresh = FILES.map((f) => new Request(f, {cache: 'reload'}));
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(fresh)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The address's parameters choose what plays, not which file: index.html?level=Level5 is the page.
  event.respondWith(caches.open(CACHE)
    .then((c) => c.match(request, {ignoreSearch: true}))
    .then((hit) => hit || fetch(request)));
});
