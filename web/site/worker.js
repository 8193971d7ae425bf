// The conversions, away from the page, so that a long text never stops it
// answering. The faces come in slices (web/make-faces): a request fetches
// the slices of the face asked for that its text needs, then, for what
// that face lacks, those of the page's other faces (facesAfter()), and
// keeps each in the module's memory file system.
"use strict";

// What the page asked for from the network, for its offline copy.
const fetchedUrls = new Set();

async function fetchJson(url) {
  const response = await fetch(url);
  if (!response.ok)
    throw new Error(`${url}: ${response.status} ${response.statusText}`);
  fetchedUrls.add(url);
  return response.json();
}

// The slices' index: which slice holds a character, and which slices each
// face has. The order of GB 2312 comes apart, when a text needs more than
// the first slice.
let index = null;
function slicesIndex() {
  if (!index) {
    index = fetchJson("fonts/slices.json").then((data) => ({
      first: new Set(data.first),
      faces: new Map(Object.entries(data.faces).map(([face, { slices, rest, suffix, covers }]) => [face, {
        // The rest's slices, named after where each starts.
        slices: new Set([...slices, ...rest.map((code) => "u" + code.toString(16))]),
        rest,
        suffix,
        // A face in one slice: the runs of code points it holds.
        covers,
      }])),
      gb: null,
    }));
    index.catch(() => { index = null; });
  }
  return index;
}

// Files whose copy in the browser turned out damaged, fetched again since
// the page last said so.
const repaired = new Set();

// Drops `url` from the page's offline copy (offline.js's caches), so that
// the next fetch of it goes to the network.
async function forget(url) {
  if (typeof caches === "undefined")
    return;
  const absolute = new URL(url, self.location.href).href;
  for (const name of await caches.keys())
    await (await caches.open(name)).delete(absolute, { ignoreSearch: true });
}

// A module's script; one that does not even parse is a damaged copy,
// dropped and fetched again once.
async function importModuleScript(url) {
  try {
    importScripts(url);
  } catch (error) {
    if (!(error instanceof SyntaxError))
      throw error;
    await forget(url);
    importScripts(url);
    repaired.add(url);
  }
}

// The index comes while the module's script does.
slicesIndex();
let smallScript = importModuleScript("charart.js");

// Starts a module from its script's factory. A module that fails to
// start from a copy of its .wasm that is no WebAssembly at all (a damaged
// cache entry) gets that copy dropped and a new one from the network; any
// other failure stands.
async function startedModule(factory, wasm) {
  try {
    return await factory();
  } catch (error) {
    const kept = await fetch(wasm).then((response) => (response.ok ? response.arrayBuffer() : null), () => null);
    if (!kept || WebAssembly.validate(kept))
      throw error;
    await forget(wasm);
    const response = await fetch(wasm, { cache: "reload" });
    if (!response.ok)
      throw error;
    const module = await factory({ wasmBinary: await response.arrayBuffer() });
    repaired.add(wasm);
    return module;
  }
}

// The order the page's faces stand in for one another: the face asked for
// first, then the faces nearest its style, then these: the Chinese faces,
// then those for other scripts and for emoji.
const FACE_ORDER = ["song", "kai", "hei", "sans", "emoji"];
const NEAREST_FACES = {
  fangsong: ["song"],
  weibei: ["song"],
  xingkai: ["kai"],
  "xingkai-fan": ["xingkai", "kai"],
  kang: ["hei"],
};

function facesAfter(face) {
  return [...new Set([face, ...(NEAREST_FACES[face] || []), ...FACE_ORDER])];
}

async function startModule() {
  await smallScript.catch(() => {
    smallScript = importModuleScript("charart.js");
    return smallScript;
  });
  const module = await startedModule(createCharart, "charart.wasm");
  // slice URL → its path in the module; the picture the module holds
  return { module, slices: new Map(), picture: null };
}

// The picture the page gave, as the browser decoded it (RGBA), kept here
// too so that a module started again gets it back; null for none.
let picture = null;

// Hands the module the page's picture, if it does not hold it yet.
function givePicture(state) {
  if (state.picture === picture)
    return;
  if (!picture) {
    state.module.ccall("charart_clear_picture", null, [], []);
  } else {
    const pointer = state.module._malloc(picture.pixels.length);
    if (!pointer)
      throw new RangeError("Out of memory: the picture is too large for this page.");
    try {
      state.module.HEAPU8.set(picture.pixels, pointer);
      if (state.module.ccall("charart_set_picture", "number", ["number", "number", "number"],
                             [pointer, picture.width, picture.height]))
        throw new Error(state.module.ccall("charart_error", "string", [], []));
    } finally {
      state.module._free(pointer);
    }
  }
  state.picture = picture;
}

let ready = startModule();

// The full module: HarfBuzz, FriBidi, colour emoji and the tone path a
// picture takes, several times the small module's size, fetched only for
// a text the small module says needs shaping (lib/fonts/shaping_need.cpp)
// or once the page holds a picture, and kept from then on.
let full = null;
async function startFullModule() {
  if (typeof createCharartFull === "undefined")
    await importModuleScript("charart-full.js");
  fetchedUrls.add("charart-full.js");
  fetchedUrls.add("charart-full.wasm");
  const module = await startedModule(createCharartFull, "charart-full.wasm");
  return { module, slices: new Map(), picture: null };
}

// Whether each of the browser's grapheme clusters of `string` is a single
// character, as the small module takes them to be.
function clustersAreCharacters(string) {
  for (const { segment } of new Intl.Segmenter(undefined, { granularity: "grapheme" }).segment(string))
    if (segment.length > 2 || (segment.length === 2 && segment.codePointAt(0) < 0x10000))
      return false;
  return true;
}

// The module that draws `text` with the fill strings `fills`, which are
// only measured, in clusters, and the page's picture if it holds one.
async function moduleFor(text, fills) {
  const small = await ready;
  if (!picture && !call(small.module, "charart_needs_shaping", [sized(text)]) && fills.every(clustersAreCharacters))
    return small;
  if (!full) {
    full = startFullModule();
    full.catch(() => { full = null; });
  }
  return full;
}

async function withGb2312(index) {
  if (!index.gb) {
    const gb = new Map();
    (await fetchJson("fonts/gb2312.json")).forEach((characters, k) => {
      for (const c of characters)
        gb.set(c, "g" + (k + 1));
    });
    index.gb = gb;
  }
}

// Whether a character is in one of the runs of code points `covers`.
function covered(covers, c) {
  const code = c.codePointAt(0);
  return covers.some(([first, last]) => first <= code && code <= last);
}

// The slice of `face` a character is in, as web/make-faces cuts them; the
// rest of a face's characters come in runs of code points, each starting
// where the index says.
function sliceOf(index, face, c) {
  const code = c.codePointAt(0);
  if (index.first.has(c))
    return "c0";
  if (code >= 0x20 && code <= 0x2ff)
    return "l";
  const gb = index.gb.get(c);
  if (gb)
    return gb;
  const starts = face.rest;
  let low = 0;
  let high = starts.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (starts[middle] <= code)
      low = middle + 1;
    else
      high = middle;
  }
  return low > 0 ? "u" + starts[low - 1].toString(16) : null;
}

// Each slice's bytes, fetched once: the fetch starts before the module is
// ready, so that the two come over the network side by side.
const sliceBytes = new Map();

function fetchSlice(url, cache) {
  if (!sliceBytes.has(url)) {
    sliceBytes.set(url, fetch(url, { cache }).then(async (response) => {
      if (!response.ok)
        throw new Error(`${url}: ${response.status} ${response.statusText}`);
      const bytes = new Uint8Array(await response.arrayBuffer());
      fetchedUrls.add(url);
      return bytes;
    }));
    // A failed fetch is tried again on the next request.
    sliceBytes.get(url).catch(() => sliceBytes.delete(url));
  }
  return sliceBytes.get(url);
}

// Each slice is opened as it comes into a module: one that does not open
// is a damaged copy, dropped and fetched again once from the network.
async function slice(face, name, suffix, state) {
  const url = `fonts/${face}/${name}${suffix}`;
  const path = "/" + url;
  const put = async (cache) => {
    const bytes = await fetchSlice(url, cache);
    state.module.FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
    state.module.FS.writeFile(path, bytes);
    return call(state.module, "charart_open_face", [path]) === 0;
  };
  if (state.slices.has(url))
    return;
  if (!(await put("default"))) {
    sliceBytes.delete(url);
    await forget(url);
    if (!(await put("reload")))
      throw new Error(state.module.ccall("charart_error", "string", [], []));
    repaired.add(url);
  }
  state.slices.set(url, path);
}

// A string the module takes with its length in bytes, so that a NUL in it
// is one of its characters rather than its end.
function sized(string) {
  return { sized: string };
}

// Calls the module's `name` with `args`, each string put in its heap (a
// long text would overflow the stack ccall copies strings onto), a sized()
// one followed by its length.
function call(module, name, args) {
  const pointers = [];
  try {
    const values = args.flatMap((value) => {
      if (typeof value !== "string" && !(value && typeof value.sized === "string"))
        return [value];
      const string = typeof value === "string" ? value : value.sized;
      const length = module.lengthBytesUTF8(string);
      const pointer = module._malloc(length + 1);
      if (!pointer)
        throw new RangeError("Out of memory: shorten the text or choose a smaller size.");
      pointers.push(pointer);
      module.stringToUTF8(string, pointer, length + 1);
      return typeof value === "string" ? [pointer] : [pointer, length];
    });
    return module.ccall(name, "number", values.map(() => "number"), values);
  } finally {
    pointers.forEach((pointer) => module._free(pointer));
  }
}

// The slices' paths the text needs: the face asked for, then each other
// face in turn while some character is still missing. Each face's slices
// go in the order they were fetched, its first slice leading, so that a
// list seen before finds its font still kept by the library.
async function facesFor(request, state) {
  const index = await slicesIndex();
  const order = facesAfter(request.face);
  const characters = [...new Set(request.text)].filter((c) => !/\s/u.test(c));
  if (characters.some((c) => !index.first.has(c)))
    await withGb2312(index);
  let files = [];
  // The face asked for comes even for no characters: a fitted picture
  // with no text still has a face.
  for (let i = 0; i < order.length && (i === 0 || characters.length > 0); ++i) {
    const face = order[i];
    const slices = index.faces.get(face) || { slices: new Set(), rest: [] };
    const names = new Set(i === 0 ? ["c0"] : []);
    for (const c of characters) {
      const name = slices.covers ? (covered(slices.covers, c) ? "c0" : null) : sliceOf(index, slices, c);
      if (slices.slices.has(name))
        names.add(name);
    }
    await Promise.all([...names].map((name) => slice(face, name, slices.suffix, state)));
    const prefix = `fonts/${face}/`;
    for (const [url, path] of state.slices)
      if (url.startsWith(prefix))
        files.push(path);
    if (i + 1 < order.length) {
      if (call(state.module, "charart_find_missing", [sized(request.text), files.join("\n")]))
        throw new Error(state.module.ccall("charart_error", "string", [], []));
      const missing = new Set(state.module.ccall("charart_missing", "string", [], []));
      characters.splice(0, characters.length, ...characters.filter((c) => missing.has(c)));
    }
  }
  return files.join("\n");
}

// The art as text in the request's format, or as RGBA pixels for a PNG
// when the request asks for a picture; the module hands back its bytes.
async function convert(request) {
  const state = await moduleFor(request.text, [request.ink, request.blank]);
  const { module } = state;
  givePicture(state);
  call(module, "charart_options", [request.chat || "", request.fit ? 1 : 0, request.threshold || "",
                                   request.dither || "", request.outline ? 1 : 0, request.invert ? 1 : 0,
                                   request.dots ? 1 : 0, request.levels || "", request.brightness || "",
                                   request.contrast || "", request.gamma || ""]);
  const strings = [sized(request.text), sized(request.ink), sized(request.blank)];
  const layout = [request.size, request.horizontal ? 1 : 0, request.width];
  const colours = [request.inkColour, request.gradient, request.paper];
  // Art too large for the page is refused before a face is fetched for it.
  if (call(module, "charart_check_size", [...strings, ...layout, request.format, request.lineEnding, ...colours]))
    return { message: module.ccall("charart_error", "string", [], []) };
  const fontFiles = await facesFor(request, state);
  const started = performance.now();
  const inputs = [...strings, fontFiles, ...layout];
  const failed = request.picture
    ? call(module, "charart_picture", [...inputs, ...colours])
    : call(module, "charart_convert", [...inputs, request.format, request.lineEnding, ...colours]);
  const milliseconds = performance.now() - started;
  if (failed)
    return { message: module.ccall("charart_error", "string", [], []) };
  const at = module.ccall("charart_bytes", "number", [], []);
  const length = module.ccall("charart_length", "number", [], []);
  return {
    bytes: module.HEAPU8.slice(at, at + length),
    rows: module.ccall("charart_rows", "number", [], []),
    pieces: module.ccall("charart_pieces", "number", [], []),
    paper: module.ccall("charart_paper", "string", [], []),
    missing: module.ccall("charart_missing", "string", [], []),
    milliseconds,
  };
}

onmessage = async (event) => {
  const { id, request } = event.data;
  let answer;
  try {
    if ("givePicture" in request) {
      picture = request.givePicture;
      answer = {};
    } else if (request.tables) {
      const { module } = await ready;
      answer = { tables: JSON.parse(module.ccall("charart_tables", "string", [], [])) };
    } else {
      answer = await convert(request);
      answer.repaired = [...repaired];
      repaired.clear();
    }
  } catch (error) {
    // A module that trapped may have broken its own memory: the next
    // request gets a new one.
    if (error instanceof WebAssembly.RuntimeError || (error && /abort/i.test(error.message)))
      [ready, full] = [startModule(), null];
    answer = { message: String(error && error.message ? error.message : error), failed: true };
  }
  answer.fetched = [...fetchedUrls];
  postMessage({ id, ...answer }, answer.bytes ? [answer.bytes.buffer] : []);
};
