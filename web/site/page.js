// The page's side: it reads the inputs as the window holds them, asks the
// worker for the art, and shows, copies and saves what comes back. All the
// art is made by the library in the worker.
"use strict";

const worker = new Worker("worker.js");
const pending = new Map();
let nextId = 1;

function ask(request) {
  return new Promise((resolve) => {
    const id = nextId++;
    pending.set(id, resolve);
    worker.postMessage({ id, request });
  });
}

worker.onmessage = (event) => {
  const resolve = pending.get(event.data.id);
  pending.delete(event.data.id);
  resolve(event.data);
};

worker.onerror = (event) => {
  event.preventDefault();
  for (const resolve of pending.values())
    resolve({ message: "The converter stopped: " + (event.message || "unknown error") + ". Reload the page." });
  pending.clear();
};

const $ = (id) => document.getElementById(id);
const memo = $("Memo1");
const status = $("status");
const actions = [$("copy"), ...document.querySelectorAll("[data-download]")];

// The request for the inputs as they stand, in a format the library writes.
function request(format, lineEnding) {
  const face = document.querySelector('input[name="rg1"]:checked');
  const size = document.querySelector('input[name="RadioGroup1"]:checked');
  const width = Math.max(0, Math.floor(Number($("width").value) || 0));
  return {
    text: $("Edit1").value,
    ink: $("Edit2").value,
    blank: $("Edit3").value,
    face: face.dataset.face,
    size: Number(size.value),
    horizontal: $("horizontal").checked,
    width,
    format,
    lineEnding,
    // What charart-cli's --ink, --gradient and --paper take; the library
    // reads them and says what is wrong with them.
    inkColour: $("inkColour").value.trim(),
    gradient: $("gradient").value,
    paper: $("paper").value.trim(),
  };
}

// The status line, and in its data-state where the page is: busy while
// the art is made, then done or error.
function say(text, isError, state) {
  status.textContent = text;
  status.classList.toggle("error", Boolean(isError));
  status.dataset.state = state || (isError ? "error" : "done");
}

const decoder = new TextDecoder();
let shown = null;  // the request Memo1 shows

// `byUser`: the window copies the art as soon as it is made, and so does
// the page when the browser lets it (a click, not the first art on loading).
async function start(byUser) {
  const asked = request("text", "\r\n");
  if (asked.text === "") {
    memo.textContent = "";
    shown = null;
    actions.forEach((button) => { button.disabled = true; });
    say("Type the text to convert first.", true);
    return;
  }
  $("Button1").disabled = true;
  say("转换中…", false, "busy");
  const answer = await ask(asked);
  $("Button1").disabled = false;
  if (answer.message) {
    memo.textContent = "";
    shown = null;
    actions.forEach((button) => { button.disabled = true; });
    say(answer.message, true);
    return;
  }
  const text = decoder.decode(answer.bytes);
  memo.textContent = text;
  memo.style.background = "";
  memo.dataset.milliseconds = answer.milliseconds.toFixed(2);
  if (asked.inkColour || asked.paper)
    await showInColour(asked, text);
  shown = asked;
  actions.forEach((button) => { button.disabled = false; });
  say(`${answer.pieces} × ${answer.rows}, ${answer.milliseconds.toFixed(1)} ms`);
  if (byUser)
    navigator.clipboard.writeText(memo.textContent).then(() => say(status.textContent + ", 已复制到剪切板"),
                                                          () => {});
}

// Memo1 in the colours of the html download: its spans, on its paper. The
// text stays the text format's, CR LF and all; were it to differ, Memo1
// keeps the plain text.
async function showInColour(asked, text) {
  const answer = await ask({ ...asked, format: "html", lineEnding: "\n" });
  if (answer.message)
    return;
  const page = new DOMParser().parseFromString(decoder.decode(answer.bytes), "text/html");
  const art = page.querySelector("pre.charart");
  if (!art)
    return;
  const walker = page.createTreeWalker(art, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode())
    node.data = node.data.replace(/\n/g, asked.lineEnding);
  if (art.textContent !== text)
    return;
  memo.replaceChildren(...art.childNodes);
  memo.style.background = answer.paper;
}

async function copy() {
  try {
    await navigator.clipboard.writeText(memo.textContent);
    say("已复制到剪切板");
  } catch (error) {
    say("Cannot copy to the clipboard: " + error.message, true);
  }
}

function save(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// The art as a picture, a pixel a piece in the colours the library gives
// each piece: black on white without colours, what charart-cli saves with
// --image FILE.png for the same text.
function pictureOf(answer) {
  const canvas = document.createElement("canvas");
  canvas.width = answer.pieces;
  canvas.height = answer.rows;
  const context = canvas.getContext("2d");
  if (!context || canvas.width !== answer.pieces)
    throw new Error("The art is too large for a picture in this browser.");
  const pixels = new Uint8ClampedArray(answer.bytes.buffer, answer.bytes.byteOffset, answer.bytes.length);
  context.putImageData(new ImageData(pixels, answer.pieces, answer.rows), 0, 0);
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("The browser could not make the PNG."))),
                  "image/png"));
}

const downloads = {
  "txt-crlf": { format: "text", lineEnding: "\r\n", name: "charart.txt", type: "text/plain;charset=utf-8" },
  "txt-lf": { format: "text", lineEnding: "\n", name: "charart.txt", type: "text/plain;charset=utf-8" },
  html: { format: "html", lineEnding: "\n", name: "charart.html", type: "text/html;charset=utf-8" },
  svg: { format: "svg", lineEnding: "\n", name: "charart.svg", type: "image/svg+xml" },
  png: { format: "text", lineEnding: "\n", picture: true, name: "charart.png", type: "image/png" },
};

// A download is the art Memo1 shows, in another form, whatever the inputs
// have become since.
async function download(kind) {
  if (!shown)
    return;
  const wanted = downloads[kind];
  const answer = await ask({ ...shown, format: wanted.format, lineEnding: wanted.lineEnding,
                             picture: Boolean(wanted.picture) });
  if (answer.message) {
    say(answer.message, true);
    return;
  }
  try {
    const blob = kind === "png" ? await pictureOf(answer) : new Blob([answer.bytes], { type: wanted.type });
    save(blob, wanted.name);
  } catch (error) {
    say(error.message, true);
  }
}

$("inputs").addEventListener("submit", (event) => {
  event.preventDefault();
  start(true);
});
$("copy").addEventListener("click", copy);
for (const button of document.querySelectorAll("[data-download]"))
  button.addEventListener("click", () => download(button.dataset.download));
// The window's edits select their whole text on focus, ready to be typed over.
for (const id of ["Edit1", "Edit2", "Edit3"])
  $(id).addEventListener("focus", (event) => event.target.select());

// The faces the page has, each a file web/make-faces cuts from a face
// Debian ships, by the letter of the library's face it stands for.
const faceFiles = { E: "fonts/hei.ttf", F: "fonts/song.ttf", H: "fonts/kai.ttf" };
const defaultFace = "F";

function radio(name, value, dataset, checked, item) {
  const label = document.createElement("label");
  const input = document.createElement("input");
  input.type = "radio";
  input.name = name;
  input.value = value;
  Object.assign(input.dataset, dataset);
  input.checked = checked;
  label.append(input, " " + item);
  return label;
}

// The lists the library names (its faces' items, sizes and gradients),
// asked of the module once, before the first art.
async function fillLists() {
  const answer = await ask({ tables: true });
  if (answer.message) {
    say(answer.message, true);
    return false;
  }
  const { faces, sizes, gradients } = answer.tables;
  for (const item of faces) {
    const letter = item[0];
    if (faceFiles[letter])
      $("rg1").append(radio("rg1", letter, { face: faceFiles[letter] }, letter === defaultFace, item));
  }
  sizes.forEach((item, index) => $("RadioGroup1").append(radio("RadioGroup1", String(index), {}, index === 0, item)));
  for (const { name, meaning } of gradients) {
    const option = new Option(name, name);
    option.title = meaning;
    $("gradient").append(option);
  }
  return true;
}

fillLists().then((filled) => { if (filled) start(false); });
