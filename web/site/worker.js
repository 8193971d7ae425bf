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

// The index comes while the module's script does.
slicesIndex();
importScripts("charart.js");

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

function startModule() {
  // slice URL → its path in the module; the picture the module holds
  return createCharart().then((module) => ({ module, slices: new Map(), picture: null }));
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
function startFullModule() {
  importScripts("charart-full.js");
  fetchedUrls.add("charart-full.js");
  fetchedUrls.add("charart-full.wasm");
  return createCharartFull().then((module) => ({ module, slices: new Map(), picture: null }));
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
  if (!picture && !call(small.module, "charart_needs_shaping", [text]) && fills.every(clustersAreCharacters))
    return small;
  if (!full) {
    full = Promise.resolve().then(startFullModule);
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

function fetchSlice(url) {
  if (!sliceBytes.has(url)) {
    sliceBytes.set(url, fetch(url).then(async (response) => {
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

async function slice(face, name, suffix, state) {
  const url = `fonts/${face}/${name}${suffix}`;
  const bytes = await fetchSlice(url);
  if (!state.slices.has(url)) {
    const path = "/" + url;
    state.module.FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
    state.module.FS.writeFile(path, bytes);
    state.slices.set(url, path);
  }
}

// Calls the module's `name` with `args`, each string put in its heap: a
// long text would overflow the stack ccall copies strings onto.
function call(module, name, args) {
  const pointers = [];
  try {
    const values = args.map((value) => {
      if (typeof value !== "string")
        return value;
      const size = module.lengthBytesUTF8(value) + 1;
      const pointer = module._malloc(size);
      if (!pointer)
        throw new RangeError("Out of memory: shorten the text or choose a smaller size.");
      pointers.push(pointer);
      module.stringToUTF8(value, pointer, size);
      return pointer;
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
      if (call(state.module, "charart_find_missing", [request.text, files.join("\n")]))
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
  const fontFiles = await facesFor(request, state);
  const { module } = state;
  givePicture(state);
  call(module, "charart_options", [request.chat || "", request.fit ? 1 : 0, request.threshold || "",
                                   request.dither || "", request.outline ? 1 : 0, request.invert ? 1 : 0]);
  const started = performance.now();
  const inputs = [request.text, request.ink, request.blank, fontFiles, request.size, request.horizontal ? 1 : 0,
                  request.width];
  const colours = [request.inkColour, request.gradient, request.paper];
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
