// The conversions, away from the page, so that a long text never stops it
// answering. Each request names its face file; a face is fetched the first
// time it is asked for and then kept in the module's memory file system.
"use strict";

importScripts("charart.js");

const ready = createCharart();

const fetched = new Map();  // face file → promise of its path in the module

function face(module, file) {
  if (!fetched.has(file)) {
    const path = "/" + file;
    fetched.set(file, fetch(file).then(async (response) => {
      if (!response.ok)
        throw new Error(`Cannot load the face ${file}: ${response.status} ${response.statusText}`);
      const bytes = new Uint8Array(await response.arrayBuffer());
      module.FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
      module.FS.writeFile(path, bytes);
      return path;
    }));
    // A failed fetch is tried again on the next request.
    fetched.get(file).catch(() => fetched.delete(file));
  }
  return fetched.get(file);
}

// The art as text in the request's format, or as RGBA pixels for a PNG
// when the request asks for a picture; the module hands back its bytes.
async function convert(request) {
  const module = await ready;
  const fontPath = await face(module, request.face);
  const started = performance.now();
  const inputs = [request.text, request.ink, request.blank, fontPath, request.size, request.horizontal ? 1 : 0,
                  request.width];
  const colours = [request.inkColour, request.gradient, request.paper];
  const failed = request.picture
    ? module.ccall("charart_picture", "number",
                   ["string", "string", "string", "string", "number", "number", "number", "string", "string",
                    "string"], [...inputs, ...colours])
    : module.ccall("charart_convert", "number",
                   ["string", "string", "string", "string", "number", "number", "number", "string", "string",
                    "string", "string", "string"], [...inputs, request.format, request.lineEnding, ...colours]);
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
    milliseconds,
  };
}

onmessage = async (event) => {
  const { id, request } = event.data;
  let answer;
  try {
    if (request.tables) {
      const module = await ready;
      answer = { tables: JSON.parse(module.ccall("charart_tables", "string", [], [])) };
    } else {
      answer = await convert(request);
    }
  } catch (error) {
    answer = { message: String(error && error.message ? error.message : error) };
  }
  postMessage({ id, ...answer }, answer.bytes ? [answer.bytes.buffer] : []);
};
