// Keeps the page for use without the network: the page's own files when it
// is installed, and each face slice and file the page fetched since.
// web/build-site writes the site's version into the cache's name, so that
// a new build replaces the old copy whole.
"use strict";

const CACHE = "charart-@VERSION@";
const PAGE = ["./", "index.html", "page.js", "page.css", "worker.js", "charart.js", "charart.wasm",
              "manifest.webmanifest", "icon.svg", "icon-192.png", "icon-512.png", "fonts/slices.json",
              "fonts/gb2312.json"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(PAGE)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith("charart-") && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// What the page's worker fetched before this took over.
self.addEventListener("message", (event) => {
  const urls = event.data && Array.isArray(event.data.keep) ? event.data.keep : [];
  const ours = urls.map((url) => new URL(url, self.registration.scope))
    .filter((url) => url.origin === self.location.origin);
  event.waitUntil(caches.open(CACHE).then((cache) => Promise.all(ours.map(async (url) => {
    if (!(await cache.match(url)))
      await cache.add(url).catch(() => {});
  }))));
});

// The kept copy first: a build's files never change under one name.
self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== self.location.origin)
    return;
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const kept = await cache.match(event.request, { ignoreSearch: true });
    if (kept)
      return kept;
    const response = await fetch(event.request);
    if (response.ok)
      cache.put(event.request, response.clone()).catch(() => {});
    return response;
  }));
});
