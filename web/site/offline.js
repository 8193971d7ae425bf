// Keeps the page for use without the network: the page's own files when it
// is installed, and each face slice and file the page fetched since.
// web/build-site writes the site's version into the cache's name, so that
// a new build replaces the old copy whole.
"use strict";

const CACHE = "charart-@VERSION@";
const PAGE = ["./", "index.html", "page.js", "page.css", "worker.js", "charart.js", "charart.wasm",
              "manifest.webmanifest", "icon.svg", "icon-192.png", "icon-512.png", "fonts/slices.json",
              "fonts/gb2312.json"];

// Straight from the server: the browser's HTTP cache may still hold the
// build before, and a copy of one build's index.html with another's
// module breaks the page until the next build.
self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(PAGE.map((url) => new Request(url, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

// What is kept later is asked of the server too, which answers "not
// modified" when the browser's copy is this build's; a request that says
// how to use the HTTP cache (the worker's "reload" for a damaged copy)
// keeps its own way.
function fresh(request) {
  return request.cache === "default" ? new Request(request, { cache: "no-cache" }) : request;
}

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
      await cache.add(fresh(new Request(url))).catch(() => {});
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
    const response = await fetch(fresh(event.request));
    if (response.ok)
      cache.put(event.request, response.clone()).catch(() => {});
    return response;
  }));
});
