// The page's side: it reads the inputs as the window holds them, asks the
// worker for the art, and shows, copies and saves what comes back. All the
// art is made by the library in the worker.
"use strict";

// The page speaks Chinese, or English to a browser that prefers English to
// Chinese; the library's messages are English, and are put in Chinese here.
const english = (() => {
  for (const language of navigator.languages || [navigator.language || ""]) {
    if (/^zh\b/i.test(language))
      return false;
    if (/^en\b/i.test(language))
      return true;
  }
  return false;
})();

const TEXTS = {
  zh: {
    typeFirst: "请先输入要转换的文字。",
    busy: "转换中…",
    size: (pieces, rows, ms) => `${pieces} × ${rows}，${ms} 毫秒`,
    copied: "已复制到剪切板",
    andCopied: "，已复制到剪切板",
    cannotCopy: (why) => `无法复制到剪切板：${why}`,
    missing: (characters) => `；没有字体有这些字，画成了方框：${characters}`,
    repaired: (files) => `；浏览器保存的 ${files} 已损坏，已重新下载`,
    stopped: (why) => `转换器停止了：${why}。请重新载入页面。`,
    tooLargePicture: "字符画太大，本浏览器无法做成图片。",
    noPng: "浏览器未能生成 PNG。",
    pasted: "粘贴的图片",
    badPicture: (name, why) => `无法读取图片 ${name}：${why}`,
    chatOff: "不限",
    chats: { phone: "手机", desktop: "电脑" },
    chatNumber: "自定字数",
    toneDefault: "自动",
    toneThreshold: "阈值",
    toneAuto: "自动阈值 (Otsu)",
    toneDither: (name) => `抖动 ${name}`,
    toneOutline: "轮廓",
    levelsNone: "不变",
    levelsAuto: "自动拉伸",
    app: (name, pieces, cap, unit) => `${name}（${pieces} 字，${cap} ${unit}）`,
    appTitle: (pieces, cap, unit) => `每行 ${pieces} 字，一条消息最多 ${cap} ${unit}`,
    units: { "characters": "个字符", "UTF-16 units": "个 UTF-16 单元", "weighted characters": "个加权字符" },
    // The library's lists name their rows in English: here in Chinese.
    gradients: { horizontal: "横向", vertical: "纵向", diagonal: "斜向" },
    meanings: {
      horizontal: "从左到右", vertical: "从上到下", diagonal: "从左上到右下",
      phone: "手机上的消息气泡", desktop: "电脑上的聊天窗口",
      "floyd-steinberg": "误差扩散，色调最细", atkinson: "误差扩散，对比更强", ordered: "规则的 Bayer 图案",
      none: "在自动阈值处切分",
    },
    dithers: { "floyd-steinberg": "Floyd-Steinberg", atkinson: "Atkinson", ordered: "有序", none: "不抖动" },
  },
  en: {
    typeFirst: "Type the text to convert first.",
    busy: "Converting…",
    size: (pieces, rows, ms) => `${pieces} × ${rows}, ${ms} ms`,
    copied: "Copied to the clipboard",
    andCopied: ", copied to the clipboard",
    cannotCopy: (why) => `Cannot copy to the clipboard: ${why}`,
    missing: (characters) => `; no face has these, drawn as boxes: ${characters}`,
    repaired: (files) => `; the browser's copy of ${files} was damaged and was fetched again`,
    stopped: (why) => `The converter stopped: ${why}. Reload the page.`,
    tooLargePicture: "The art is too large for a picture in this browser.",
    noPng: "The browser could not make the PNG.",
    pasted: "a pasted picture",
    badPicture: (name, why) => `Cannot read the picture ${name}: ${why}`,
    chatOff: "off",
    chats: { phone: "phone", desktop: "desktop" },
    chatNumber: "characters a line",
    toneDefault: "automatic",
    toneThreshold: "threshold",
    toneAuto: "automatic threshold (Otsu)",
    toneDither: (name) => `dither ${name}`,
    toneOutline: "outline",
    levelsNone: "as they are",
    levelsAuto: "stretched (auto)",
    app: (name, pieces, cap, unit) => `${name} (${pieces}, ${cap} ${unit})`,
    appTitle: (pieces, cap, unit) => `${pieces} characters a line, at most ${cap} ${unit} a message`,
    units: {},
    gradients: {},
    meanings: {},
    dithers: {},
    dotsLabel: "Braille dots",
    levelsLabel: "Levels",
    brightnessLabel: "Brightness %",
    contrastLabel: "Contrast %",
    gammaLabel: "Gamma",
    chatLabel: "Chat width",
    chatWidthLabel: "Characters a line",
    fitLabel: "Fit the width",
    toneLabel: "Tones",
    thresholdLabel: "Threshold %",
    invertLabel: "Invert",
    footerMade: "The art is made in this page by charart's own library, compiled to WebAssembly: the same art as "
      + "charart-cli -f FACE --crlf with the face files below. Nothing is sent anywhere.",
    footerFaces: "Each face is cut into slices by character, and the page fetches only those its text needs; "
      + "a character the face lacks comes from the face nearest its style (G and A: F; B: H; C: B, then H; "
      + "D: E), then from F, H and E, in that order, and last from Sans and Emoji for other scripts and emoji:",
    faceWeibei: ": Noto Serif CJK SC Bold, SIL Open Font License 1.1",
    faceXingkai: ": LXGW WenKai, SIL Open Font License 1.1; its slices are named charart WenKai, "
      + "as the licence asks of a changed font",
    faceXingkaiFan: ": cwTeXKai, GNU GPL version 2 or later",
    faceKang: ": cwTeXYen, GNU GPL version 2 or later",
    faceHei: ": WenQuanYi Zen Hei, GNU GPL version 2 with the font embedding exception; "
      + "its Latin letters come from M+ FONTS, under their own licence",
    faceSong: ": AR PL UMing CN, Arphic Public License",
    faceFangsong: ": cwTeXFangSong, GNU GPL version 2 or later",
    faceKai: ": AR PL KaitiM GB, Arphic Public License",
    faceSans: ": DejaVu Sans, for Latin, Greek, Hebrew and Arabic; Bitstream Vera's free licence",
    faceEmoji: ": Noto Color Emoji, some faces, people, hearts and flags, in colour; SIL Open Font License",
    pageTitle: "Character art By tolvan27",
    heading: "Character art",
    pictureChoose: "Choose a picture:",
    typeLabel: "Type the characters to convert:",
    convert: "Convert",
    convertTitle: "The art is copied to the clipboard once made",
    facesLegend: "Face",
    sizesLegend: "Size",
    inkLabel: "Ink string:",
    blankLabel: "Blank string:",
    layoutLegend: "Layout",
    horizontalLabel: "Across",
    widthLabel: "Width",
    coloursLegend: "Colours",
    inkColourLabel: "Ink",
    inkTitle: "charart-cli --ink: a CSS colour name or #rrggbb, a comma-separated gradient, or rainbow",
    inkPlaceholder: "black",
    gradientLabel: "Gradient",
    paperLabel: "Paper",
    paperTitle: "charart-cli --paper: a CSS colour name or #rrggbb",
    paperPlaceholder: "white",
    pictureLegend: "Picture",
    pictureTitle: "charart-cli -b FILE; a picture can also be dropped or pasted",
    clearPicture: "No picture",
    brightnessTitle: "charart-cli --brightness: -100 to 100",
    contrastTitle: "charart-cli --contrast: -100 to 100",
    gammaTitle: "charart-cli --gamma: 0.1 to 10",
    artLabel: "Character art",
    copy: "Copy",
  },
};
const text = english ? TEXTS.en : TEXTS.zh;

// The apps' names, by the name --chat gives them (fillLists).
const appNames = {};

// The library's messages the page can get, in Chinese.
const LIBRARY_IN_CHINESE = [
  [/^The art would take (\d+) MB; the page shows up to (\d+) MB/,
   (m) => `字符画将有 ${m[1]} MB，本页最多显示 ${m[2]} MB：请缩短文字或选较小的字号。`],
  [/^invalid ink colour '(.*?)': there is no picture /s,
   (m) => `墨色 '${m[1]}' 无效：这里没有图片可取颜色（charart-cli -b FILE --ink picture 才有）；`
     + "请用 CSS 颜色名或 #rrggbb、以逗号分隔的多个颜色，或 rainbow。"],
  [/^invalid ink colour '(.*?)': use (.*)$/s,
   (m) => `墨色 '${m[1]}' 无效：请用 CSS 颜色名或 #rrggbb、以逗号分隔的多个颜色、`
     + (/picture$/.test(m[2]) ? "rainbow 或 picture。" : "或 rainbow。")],
  [/^invalid paper colour '(.*?)': /s, (m) => `纸色 '${m[1]}' 无效：请用 CSS 颜色名或 #rrggbb。`],
  [/^invalid gradient '(.*?)'/s, (m) => `渐变 '${m[1]}' 无效：请用 horizontal、vertical 或 diagonal。`],
  [/^Out of memory/, () => "内存不足：请缩短文字或选较小的字号。"],
  [/^invalid --chat '(.*?)': .*from (\d+)$/s, (m) => `聊天宽度 '${m[1]}' 无效：请选手机或电脑，或不少于 ${m[2]} 的字数。`],
  [/^the art does not fit (\S+)'s cap of (\d+) (.+?): at its shortest, in (\d+)-pixel cells, it is (\d+) /s,
   (m) => `字符画放不进 ${appNames[m[1]] || m[1]} 的上限 ${m[2]} ${TEXTS.zh.units[m[3]] || m[3]}：`
     + `即使用 ${m[4]} 像素的格子也有 ${m[5]} ${TEXTS.zh.units[m[3]] || m[3]}。请缩短文字。`],
  [/^a chat (\d+) characters wide is too narrow/, (m) => `聊天宽度 ${m[1]} 太窄：每行至少要能放下一个字。`],
  [/^invalid --threshold '(.*?)'/s, (m) => `阈值 '${m[1]}' 无效：请用 0 到 100 的整数。`],
  [/^--(fg|bg) holds the control character (U\+[0-9A-F]+)/,
   (m) => `${m[1] === "fg" ? "前景字符" : "背景字符"}含有控制字符 ${m[2]}：请只用看得见的字符。`],
];

function told(message) {
  if (english)
    return message;
  for (const [pattern, chinese] of LIBRARY_IN_CHINESE) {
    const found = pattern.exec(message);
    if (found)
      return chinese(found);
  }
  return "转换失败：" + message;
}

const $ = (id) => document.getElementById(id);
if (english) {
  document.documentElement.lang = "en";
  for (const element of document.querySelectorAll("[data-text]"))
    element.textContent = text[element.dataset.text];
  for (const [key, attribute] of [["title", "title"], ["label", "aria-label"], ["placeholder", "placeholder"]])
    for (const element of document.querySelectorAll(`[data-${key}]`))
      element.setAttribute(attribute, text[element.dataset[key]]);
}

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
  keepOffline(event.data.fetched);
  resolve(event.data);
};

worker.onerror = (event) => {
  event.preventDefault();
  for (const resolve of pending.values())
    resolve({ message: text.stopped(event.message || "unknown error"), ours: true });
  pending.clear();
};

// The page keeps working without the network once visited: offline.js
// keeps what it fetches, and what the worker fetched before it took over.
function keepOffline(urls) {
  if (!("serviceWorker" in navigator) || !urls || urls.length === 0)
    return;
  navigator.serviceWorker.ready.then((registration) => {
    if (registration.active)
      registration.active.postMessage({ keep: urls });
  });
}
// A new build's offline.js takes over from the old one as soon as it has
// kept the new build whole, and drops the old copy: a page of the old
// build reloads then, unless its inputs were changed, so that it never
// goes on with files of both.
let inputsChanged = false;
if ("serviceWorker" in navigator && navigator.serviceWorker.controller) {
  navigator.serviceWorker.addEventListener("controllerchange", () => {
    if (!inputsChanged)
      location.reload();
  });
}
// Taken on after the first art, which it would otherwise compete with.
let offlineAsked = false;
function workOffline() {
  if (offlineAsked || !("serviceWorker" in navigator))
    return;
  offlineAsked = true;
  navigator.serviceWorker.register("offline.js").then(keepForLater, () => {});
}

// What a later conversion may need that the first did not fetch, kept in
// the background so that it works without the network too: the module
// that reads pictures and shapes scripts, and the face that draws the
// scripts the Chinese faces lack (the emoji face, several times its size,
// is kept once used).
const KEPT_FACES = ["sans"];
async function keepForLater() {
  try {
    const { faces } = await (await fetch("fonts/slices.json")).json();
    // A face's slices, and those of its rest, named after where each starts.
    const slices = KEPT_FACES.flatMap((face) => {
      const { slices: first, rest, suffix } = faces[face];
      return [...first, ...rest.map((code) => "u" + code.toString(16))].map((name) => `fonts/${face}/${name}${suffix}`);
    });
    keepOffline(["charart-full.js", "charart-full.wasm", ...slices]);
  } catch (error) {
    // Kept when first used instead.
  }
}

const memo = $("Memo1");
const status = $("status");
const actions = [$("copy"), ...document.querySelectorAll("[data-download]")];

// The request for the inputs as they stand, in a format the library writes.
function request(format, lineEnding) {
  const face = document.querySelector('input[name="rg1"]:checked');
  const size = document.querySelector('input[name="RadioGroup1"]:checked');
  // A double, so that no width wraps (the command line takes any).
  const width = Math.max(0, Math.floor(Number($("width").value) || 0));
  const chat = chatChosen();
  return {
    text: $("Edit1").value,
    ink: $("Edit2").value,
    blank: $("Edit3").value,
    face: face.dataset.face,
    size: Number(size.value),
    // A chat's width sets the layout and the width, as --chat does.
    horizontal: !chat && $("horizontal").checked,
    width: chat ? 0 : width,
    chat,
    dots: $("dots").checked,
    ...pictureOptions(),
    format,
    lineEnding,
    // What charart-cli's --ink, --gradient and --paper take; the library
    // reads them and says what is wrong with them.
    inkColour: $("inkColour").value.trim(),
    gradient: $("gradient").value,
    paper: $("paper").value.trim(),
  };
}

// charart-cli's --chat: phone, desktop, a number, or "" for none.
function chatChosen() {
  const choice = $("chat").value;
  if (choice !== "number")
    return choice;
  return $("chatWidth").value.trim() || "0";
}

// A field's value, or "" for its default: the option left out.
function changed(id) {
  const value = $(id).value.trim();
  return value === $(id).defaultValue ? "" : value;
}

// What is done to the picture, as charart-cli's --fit, --threshold,
// --dither, --outline, --invert, --levels, --brightness, --contrast and
// --gamma; none of them without a picture.
function pictureOptions() {
  const none = { fit: false, threshold: "", dither: "", outline: false, invert: false,
                 levels: "", brightness: "", contrast: "", gamma: "" };
  if (!pictureHeld)
    return none;
  const tone = $("tone").value;
  return {
    fit: $("fit").checked,
    threshold: tone === "threshold" ? $("threshold").value.trim() : tone === "auto" ? "auto" : "",
    dither: tone.startsWith("dither:") ? tone.slice("dither:".length) : "",
    outline: tone === "outline",
    invert: $("invert").checked,
    levels: $("levels").value,
    brightness: changed("brightness"),
    contrast: changed("contrast"),
    gamma: changed("gamma"),
  };
}

// The inputs a choice makes useless are greyed out: the size, -H and -w
// under a chat's width, the picture's options without a picture.
let pictureHeld = false;
function showChoices() {
  const chat = $("chat").value;
  $("chatWidthLabel").hidden = chat !== "number";
  for (const input of [$("horizontal"), $("width"), ...document.querySelectorAll('input[name="RadioGroup1"]')])
    input.disabled = chat !== "";
  // A field hidden is disabled too, so that the form never waits on a
  // value no one can see.
  $("chatWidth").disabled = chat !== "number";
  for (const id of ["fit", "tone", "invert", "levels", "brightness", "contrast", "gamma"])
    $(id).disabled = !pictureHeld;
  $("thresholdLabel").hidden = $("tone").value !== "threshold";
  $("threshold").disabled = !pictureHeld || $("tone").value !== "threshold";
}

// The status line, and in its data-state where the page is: busy while
// the art is made, then done or error.
function say(words, isError, state) {
  status.textContent = words;
  status.classList.toggle("error", Boolean(isError));
  status.dataset.state = state || (isError ? "error" : "done");
}

// No art, and none of the last art's colours either.
function clearArt() {
  memo.textContent = "";
  memo.style.background = "";
  shown = null;
  actions.forEach((button) => { button.disabled = true; });
}

const decoder = new TextDecoder();
let shown = null;  // the request Memo1 shows

// `byUser`: the window copies the art as soon as it is made, and so does
// the page when the browser lets it (a click, not the first art on loading).
// `bringIntoView`: on a phone the art is under the inputs, and is scrolled
// to once made; not the first art on loading, which would scroll the
// inputs away before anyone has filled them.
async function start(byUser, bringIntoView = true) {
  const asked = request("text", "\r\n");
  // An empty text with a fitted picture is the picture alone, as with
  // charart-cli --fit -b FILE ''.
  if (asked.text === "" && !asked.fit) {
    clearArt();
    say(text.typeFirst, true);
    return;
  }
  $("Button1").disabled = true;
  say(text.busy, false, "busy");
  const answer = await ask(asked);
  $("Button1").disabled = false;
  workOffline();
  // A file the browser kept damaged, and the worker fetched again.
  const repaired = answer.repaired && answer.repaired.length > 0 ? text.repaired(answer.repaired.join(", ")) : "";
  if (answer.message) {
    clearArt();
    say((answer.ours ? answer.message : told(answer.message)) + repaired, true);
    if (bringIntoView)
      showArt();
    return;
  }
  const art = decoder.decode(answer.bytes);
  memo.textContent = art;
  memo.style.background = "";
  memo.dataset.milliseconds = answer.milliseconds.toFixed(2);
  if (asked.inkColour || asked.paper)
    await showInColour(asked, art);
  shown = asked;
  actions.forEach((button) => { button.disabled = false; });
  say(text.size(answer.pieces, answer.rows, answer.milliseconds.toFixed(1))
      + (answer.missing ? text.missing(answer.missing) : "") + repaired);
  status.classList.toggle("warning", Boolean(answer.missing || repaired));
  if (bringIntoView)
    showArt();
  share(asked);
  if (byUser)
    navigator.clipboard.writeText(memo.textContent).then(() => say(status.textContent + text.andCopied),
                                                          () => {});
}

// The status line and the art's top in the window, when the art's top is
// out of it.
function showArt() {
  const top = memo.getBoundingClientRect().top;
  if (top < 0 || top > window.innerHeight - 120)
    status.scrollIntoView({ block: "start" });
}

// Memo1 in the colours of the html download: its spans, on its paper. The
// text stays the text format's, CR LF and all; were it to differ, Memo1
// keeps the plain text.
async function showInColour(asked, art) {
  const answer = await ask({ ...asked, format: "html", lineEnding: "\n" });
  if (answer.message)
    return;
  const page = new DOMParser().parseFromString(decoder.decode(answer.bytes), "text/html");
  const drawn = page.querySelector("pre.charart");
  if (!drawn)
    return;
  const walker = page.createTreeWalker(drawn, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode())
    node.data = node.data.replace(/\n/g, asked.lineEnding);
  if (drawn.textContent !== art)
    return;
  memo.replaceChildren(...drawn.childNodes);
  memo.style.background = answer.paper;
}

async function copy() {
  try {
    await navigator.clipboard.writeText(memo.textContent);
    say(text.copied);
  } catch (error) {
    say(text.cannotCopy(error.message), true);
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

// A download's name: the text's first line, without what a file system
// refuses or a shell trips on, and not too long; charart when nothing is
// left.
function fileNameOf(words, suffix) {
  const line = words.split(/\r\n|\r|\n/).find((part) => part.trim() !== "") || "";
  const safe = Array.from(line.replace(/[\u0000-\u001f\u007f\\/:*?"<>|]+/g, "_").trim())
    .slice(0, 40).join("").replace(/^[.\s]+|[.\s]+$/g, "");
  return (safe || "charart") + suffix;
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
    throw new Error(text.tooLargePicture);
  const pixels = new Uint8ClampedArray(answer.bytes.buffer, answer.bytes.byteOffset, answer.bytes.length);
  context.putImageData(new ImageData(pixels, answer.pieces, answer.rows), 0, 0);
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error(text.noPng))), "image/png"));
}

const downloads = {
  "txt-crlf": { format: "text", lineEnding: "\r\n", suffix: "-crlf.txt", type: "text/plain;charset=utf-8" },
  "txt-lf": { format: "text", lineEnding: "\n", suffix: ".txt", type: "text/plain;charset=utf-8" },
  html: { format: "html", lineEnding: "\n", suffix: ".html", type: "text/html;charset=utf-8" },
  svg: { format: "svg", lineEnding: "\n", suffix: ".svg", type: "image/svg+xml" },
  png: { format: "text", lineEnding: "\n", picture: true, suffix: ".png", type: "image/png" },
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
    say(answer.ours ? answer.message : told(answer.message), true);
    return;
  }
  try {
    const blob = kind === "png" ? await pictureOf(answer) : new Blob([answer.bytes], { type: wanted.type });
    save(blob, fileNameOf(shown.text, wanted.suffix));
  } catch (error) {
    say(error.message, true);
  }
}

// The settings live in the address's fragment, which browsers never send:
// a link to the page with them converts the same text the same way. Only
// values the inputs can hold are taken, and only as values.
const SHARED = [
  // key in the fragment, input
  ["t", "Edit1"], ["fg", "Edit2"], ["bg", "Edit3"], ["w", "width"],
  ["ink", "inkColour"], ["grad", "gradient"], ["paper", "paper"],
  // The picture's tones: the link holds no picture, but the next one
  // given is drawn so.
  ["lv", "levels"], ["br", "brightness"], ["ct", "contrast"], ["ga", "gamma"],
];

function fragmentOf(asked) {
  const face = document.querySelector('input[name="rg1"]:checked').value;
  const size = document.querySelector('input[name="RadioGroup1"]:checked').value;
  const values = new URLSearchParams();
  values.set("t", asked.text);
  values.set("f", face);
  values.set("s", size);
  values.set("fg", asked.ink);
  values.set("bg", asked.blank);
  if (asked.horizontal)
    values.set("h", "1");
  if (asked.width)
    values.set("w", String(asked.width));
  if (asked.chat)
    values.set("c", asked.chat);
  if (asked.inkColour)
    values.set("ink", asked.inkColour);
  if (asked.gradient !== "horizontal")
    values.set("grad", asked.gradient);
  if (asked.paper)
    values.set("paper", asked.paper);
  if (asked.dots)
    values.set("d", "1");
  if ($("levels").value)
    values.set("lv", $("levels").value);
  for (const [key, id] of [["br", "brightness"], ["ct", "contrast"], ["ga", "gamma"]])
    if (changed(id))
      values.set(key, changed(id));
  return "#" + values.toString();
}

// A text too long for an address leaves none, rather than the last one
// that fitted: a link never opens another text than the one shown.
const LONGEST_FRAGMENT = 32768;

function share(asked) {
  const fragment = fragmentOf(asked);
  try {
    if (fragment.length > LONGEST_FRAGMENT)
      history.replaceState(null, "", location.pathname + location.search);
    else if (location.hash !== fragment)
      history.replaceState(null, "", fragment);
  } catch (error) {
    // The browser refused the address; the art stands without its link.
  }
}

// Returns whether the fragment held settings.
function restore() {
  if (location.hash.length <= 1)
    return false;
  const values = new URLSearchParams(location.hash.slice(1));
  if (!values.has("t"))
    return false;
  for (const [key, id] of SHARED) {
    const input = $(id);
    const value = values.get(key);
    if (input.tagName === "SELECT")
      input.value = [...input.options].some((option) => option.value === value) ? value : input.options[0].value;
    else if (input.type === "number")
      input.value = /^-?\d{1,20}(\.\d{1,20})?$/.test(value || "") ? value : input.defaultValue;
    else
      input.value = value ?? input.defaultValue;
  }
  for (const [key, name] of [["f", "rg1"], ["s", "RadioGroup1"]]) {
    const choice = [...document.querySelectorAll(`input[name="${name}"]`)].find((input) =>
      input.value === values.get(key));
    if (choice)
      choice.checked = true;
  }
  $("horizontal").checked = values.get("h") === "1";
  $("dots").checked = values.get("d") === "1";
  const chat = values.get("c") || "";
  if (/^\d{1,20}$/.test(chat)) {
    $("chat").value = "number";
    $("chatWidth").value = chat;
  } else {
    $("chat").value = [...$("chat").options].some((option) => option.value === chat) ? chat : "";
  }
  showChoices();
  return true;
}

// A picture the art is drawn on, as charart-cli -b draws on one: decoded
// by the browser as the file has it (no colour management), and handed to
// the library in the worker as RGBA. Nothing is uploaded.
async function takePicture(file) {
  inputsChanged = true;
  const name = file.name || text.pasted;
  try {
    const bitmap = await createImageBitmap(file, { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    const canvas = document.createElement("canvas");
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext("2d", { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    const data = context.getImageData(0, 0, canvas.width, canvas.height);
    await ask({ givePicture: { width: data.width, height: data.height, pixels: new Uint8Array(data.data.buffer) } });
    $("pictureName").textContent = `${name} (${data.width} × ${data.height})`;
    $("clearPicture").disabled = false;
    pictureHeld = true;
    showChoices();
    start(false);
  } catch (error) {
    say(text.badPicture(name, error.message || String(error)), true);
  }
}

$("picture").addEventListener("change", (event) => {
  if (event.target.files.length > 0)
    takePicture(event.target.files[0]);
});
$("clearPicture").addEventListener("click", async () => {
  await ask({ givePicture: null });
  $("picture").value = "";
  $("pictureName").textContent = "";
  $("clearPicture").disabled = true;
  pictureHeld = false;
  showChoices();
  start(false);
});
document.addEventListener("dragover", (event) => {
  if (event.dataTransfer && [...event.dataTransfer.types].includes("Files"))
    event.preventDefault();
});
document.addEventListener("drop", (event) => {
  const file = event.dataTransfer && [...event.dataTransfer.files].find((f) => f.type.startsWith("image/"));
  if (file) {
    event.preventDefault();
    takePicture(file);
  }
});
// A pasted picture; pasted text goes into the field as ever.
document.addEventListener("paste", (event) => {
  const item = event.clipboardData && [...event.clipboardData.items].find((i) =>
    i.kind === "file" && i.type.startsWith("image/"));
  if (item) {
    event.preventDefault();
    takePicture(item.getAsFile());
  }
});

$("inputs").addEventListener("input", () => { inputsChanged = true; });
$("chat").addEventListener("change", showChoices);
$("tone").addEventListener("change", showChoices);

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
// A shared link opened in this tab.
window.addEventListener("hashchange", () => {
  if (restore())
    start(false);
});

// The faces the page has, each cut by web/make-faces from a face Debian
// ships into slices under fonts/FACE/, by the letter of the library's face
// it stands for.
const faceFiles = {
  A: "weibei", B: "xingkai", C: "xingkai-fan", D: "kang", E: "hei", F: "song", G: "fangsong", H: "kai",
};
const defaultFace = "F";
// Faces the library's table does not name, for scripts and emoji the
// Chinese faces lack: each is its folder under fonts/ (web/make-faces).
const otherFaces = [["sans", "Sans: DejaVu Sans"], ["emoji", "Emoji: Noto Color Emoji"]];

function radio(name, value, dataset, checked, item) {
  const label = document.createElement("label");
  const input = document.createElement("input");
  input.type = "radio";
  input.name = name;
  input.value = value;
  Object.assign(input.dataset, dataset);
  input.checked = checked;
  label.append(input, " " + item);
  // A face's name, in either language.
  if (name === "rg1")
    label.translate = false;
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
  const { faces, sizes, gradients, chats, apps, smallestChat, dithers } = answer.tables;
  for (const item of faces) {
    const letter = item[0];
    if (faceFiles[letter])
      $("rg1").append(radio("rg1", letter, { face: faceFiles[letter] }, letter === defaultFace, item));
  }
  for (const [face, item] of otherFaces)
    $("rg1").append(radio("rg1", face, { face }, false, item));
  sizes.forEach((item, index) => $("RadioGroup1").append(radio("RadioGroup1", String(index), {}, index === 0, item)));
  for (const { name, meaning } of gradients) {
    const option = new Option(text.gradients[name] || name, name);
    option.title = text.meanings[name] || meaning;
    $("gradient").append(option);
  }
  $("chat").append(new Option(text.chatOff, ""));
  for (const { name, pieces, meaning } of chats) {
    const option = new Option(`${text.chats[name] || name} (${pieces})`, name);
    option.title = text.meanings[name] || meaning;
    $("chat").append(option);
  }
  // The apps charart-cli's --chat names: each its line's width and its
  // message's cap, counted its own way.
  for (const { name, pieces, cap, unit, meaning } of apps) {
    appNames[name] = meaning;
    const option = new Option(text.app(meaning, pieces, cap, text.units[unit] || unit), name);
    option.title = text.appTitle(pieces, cap, text.units[unit] || unit);
    $("chat").append(option);
  }
  $("chat").append(new Option(text.chatNumber, "number"));
  $("levels").append(new Option(text.levelsNone, ""), new Option(text.levelsAuto, "auto"));
  $("chatWidth").min = String(smallestChat);
  // Automatic: --fit dithers a photograph and cuts a flat picture.
  $("tone").append(new Option(text.toneDefault, ""), new Option(text.toneThreshold, "threshold"),
                   new Option(text.toneAuto, "auto"));
  for (const { name, meaning } of dithers) {
    const option = new Option(text.toneDither(text.dithers[name] || name), "dither:" + name);
    option.title = text.meanings[name] || meaning;
    $("tone").append(option);
  }
  $("tone").append(new Option(text.toneOutline, "outline"));
  showChoices();
  return true;
}

fillLists().then((filled) => {
  if (!filled)
    return;
  restore();
  start(false, false);
});
