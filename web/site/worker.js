// The conversions, away from the page, so that a long text never stops it
// answering. Each request names its face file; a face is fetched the first
// time it is asked for and then kept in the module's memory file system.
"use strict";

importScripts("charart.js");

// The art goes to a device of the module's file system that keeps what is
// written, as charart-cli writes to a pipe: nothing is stored twice.
const artDevice = "/dev/charart-art";
let written = [];

const ready = createCharart().then((module) => {
  const device = module.FS.makedev(64, 0);
  module.FS.registerDevice(device, {
    open() {},
    close() {},
    write(stream, buffer, offset, length) {
      written.push(buffer.slice(offset, offset + length));
      return length;
    },
  });
  module.FS.mkdev(artDevice, device);
  return module;
});

function takeWritten() {
  const bytes = new Uint8Array(written.reduce((sum, piece) => sum + piece.length, 0));
  let at = 0;
  for (const piece of written) {
    bytes.set(piece, at);
    at += piece.length;
  }
  written = [];
  return bytes;
}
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

async function convert(request) {
  const module = await ready;
  const fontPath = await face(module, request.face);
  written = [];
  const started = performance.now();
  const failed = module.ccall("charart_convert", "number",
    ["string", "string", "string", "string", "string", "number", "number", "number", "string", "string", "string",
     "string", "string"],
    [artDevice, request.text, request.ink, request.blank, fontPath, request.size, request.horizontal ? 1 : 0,
     request.width, request.format, request.lineEnding, request.inkColour, request.gradient, request.paper]);
  const milliseconds = performance.now() - started;
  const bytes = takeWritten();
  if (failed)
    return { message: module.ccall("charart_error", "string", [], []) };
  return {
    bytes,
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
    answer = await convert(request);
  } catch (error) {
    answer = { message: String(error && error.message ? error.message : error) };
  }
  postMessage({ id, ...answer }, answer.bytes ? [answer.bytes.buffer] : []);
};
