// The service worker: keeps the game's files so that it starts with no network. A new
// version is fetched beside the running one, file by file only where a file's hash
// changed (the rest is copied from the kept version), and it takes over only when the
// page asks (its "Restart"), never under a running game. The build writes both lines below.
const VERSION = "@VERSION@";
const FILES = {"@FILES@": ""};  // path -> hash of its contents
const CACHE = "lumavila-" + VERSION;
const LIST = "lumavila-files";  // the kept version's FILES, to know what changed
// Sounds are kept when first played, not at install: a first visit moves only what the
// start needs (the music alone weighs as much as the rest of the game). The manifest's
// screenshots are for the browser's install dialog, fetched by it when it shows one.
const LATER = (path) => path.startsWith("assets/Sounds/") || path.startsWith("screenshots/");

async function keptVersion() {
  const response = await caches.match(LIST);
  if (!response) return null;
  try {
    const kept = await response.json();
    return (await caches.has(kept.cache)) ? kept : null;
  } catch (e) {
    return null;
  }
}

async function install() {
  const cache = await caches.open(CACHE);
  const kept = await keptVersion();
  const old = kept ? await caches.open(kept.cache) : null;
  await Promise.all(["./", ...Object.keys(FILES)].map(async (path) => {
    const file = path === "./" ? "index.html" : path;
    if (old && kept.files[file] === FILES[file]) {
      const same = await old.match(path);
      if (same) return cache.put(path, same);
    }
    if (LATER(path)) return undefined;
    // "no-cache": what the page already fetched is only checked again (a few bytes when
    // unchanged), never downloaded a second time.
    const response = await fetch(new Request(path, {cache: "no-cache"}));
    if (!response.ok) throw new Error(path + ": " + response.status);
    return cache.put(path, response);
  }));
}

self.addEventListener("install", (event) => {
  // The first version has no page to disturb; a later one waits for the page's word.
  event.waitUntil(install().then(() => (self.registration.active ? undefined : self.skipWaiting())));
});

self.addEventListener("message", (event) => {
  if (event.data === "restart") self.skipWaiting();
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    const list = new Response(JSON.stringify({cache: CACHE, files: FILES}),
                              {headers: {"Content-Type": "application/json"}});
    await (await caches.open(LIST)).put(LIST, list);
    const keys = await caches.keys();
    await Promise.all(keys.filter((k) => k.startsWith("lumavila-") && k !== CACHE && k !== LIST)
                          .map((k) => caches.delete(k)));
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(request, {ignoreSearch: true});
    if (kept) return kept;
    const response = await fetch(request);
    const path = url.pathname.slice(new URL(self.registration.scope).pathname.length);
    if (response.ok && response.status === 200 && FILES[decodeURIComponent(path)] !== undefined) {
      cache.put(request, response.clone());
    }
    return response;
  })());
});
