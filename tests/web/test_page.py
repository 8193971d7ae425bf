#!/usr/bin/python3
"""The web page as its users meet it: served from 127.0.0.1 and driven in
headless Chromium, at a desktop's size and a phone's, in Chinese and in
English. Its art must be charart-cli's with the whole face file its slices
were cut from, byte for byte; copying and every download must hold that
art; bad input must get a message, and the page must go on working after
it. It must fetch little for its first art, fill in what a face lacks from
the others, open as a shared link, and work again without the network.

    test_page.py --site build-web --cli build-test/app/charart-cli [--screenshots DIR]

Everything it writes goes to a temporary folder, unless --screenshots names
a folder for the screenshots (doc/screenshots, when updating them).
"""

import argparse
import base64
import functools
import gzip
import hashlib
import html.parser
import http.server
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from PIL import Image, ImageColor
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None

# The whole faces the page's slices are cut from (web/make-faces).
FACES = {
    "E": "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
    "F": "/usr/share/fonts/truetype/arphic/uming.ttc",
    "H": "/usr/share/fonts/truetype/arphic-gkai00mp/gkai00mp.ttf",
    "A": "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc:2",
    "B": "/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf",
    "C": "/usr/share/fonts/truetype/cwtex/cwkai.ttf",
    "D": "/usr/share/fonts/truetype/cwtex/cwyen.ttf",
    "G": "/usr/share/fonts/truetype/cwtex/cwfs.ttf",
}
# The page's faces for what the Chinese ones lack, by the name it gives them.
FACES["sans"] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FACES["emoji"] = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
SIZES = "ABCD"
# Small inputs beside this file, each named after a fault it once caused
# (tests/data/bad holds damaged pictures, each read by the picture tests).
BAD_INPUTS = os.path.dirname(os.path.abspath(__file__))
# What the page may transfer, gzipped, until its first art.
FIRST_ART_BUDGET = 400_000

# Each face at two sizes, down and across, and a width that wraps: the
# page's art against charart-cli's.
SAME_ART = [
    # face, size, horizontal, width, text
    ("F", "A", False, 0, "墨韵书坊"),
    ("F", "D", True, 0, "墨韵书坊"),
    ("H", "B", False, 0, "春眠不觉晓"),
    ("H", "C", True, 0, "Kai 楷书"),
    ("E", "A", True, 0, "Hei 黑体!"),
    ("E", "D", False, 0, "墨韵"),
    ("F", "A", True, 80, "处处闻啼鸟"),
    # Outside GB 2312, from the face's other slices
    ("F", "C", False, 0, "龘丂"),
    ("E", "B", True, 0, "龘 Ω ÿ"),
    # A width past 2³², which the page once wrapped
    ("F", "A", True, 4294967297, "墨韵书坊"),
]

# The other five faces, each with a text it has whole from its first
# slice, a slice of GB 2312 and one past it (traditional forms for the
# cwTeX faces), unhinted at size A and hinted at D: by FreeType's CFF
# hinter for A 方正魏碑简体, by its auto-hinter for the rest.
MORE_FACES_ART = [
    # face, text
    ("A", "墨春龘"),
    ("B", "墨春龘 Kai"),
    ("C", "墨春愛國"),
    ("D", "墨春愛國"),
    ("G", "墨春愛國"),
]

# A character a face lacks, and the face that stands in for it, nearest
# its style: the cwTeX faces have traditional forms, 韵 not among them.
STAND_INS = [
    # face, stand-in, character
    ("G", "F", "韵"),
    ("C", "B", "韵"),
    ("D", "E", "韵"),
    # after the Chinese faces, the faces for other scripts and for emoji
    ("F", "sans", "\u0634"),
    ("F", "emoji", "\U0001f600"),
]

# Text the page's shaping module draws: emoji sequences, joined Arabic,
# right to left amid left to right, marks on letters.
FAMILY = "\U0001f468\u200d\U0001f469\u200d\U0001f467"
SHAPED_ART = [
    # face, size, horizontal, width, text
    ("emoji", "A", True, 0, "\U0001f600\U0001f44d\U0001f3fd"),
    ("emoji", "B", False, 0, FAMILY + "\U0001f1e8\U0001f1f3" + "1\ufe0f\u20e3"),
    ("sans", "C", True, 0, "مرحبا"),
    ("sans", "A", True, 0, "Hello مرحبا world"),
    ("sans", "B", True, 0, "שלום e\u0301 \u00e9"),
]

# Grapheme clusters as the pieces' fill: how many columns a piece takes,
# and so where a line of art wraps, counts them.
CLUSTERS = ["e\u0301", "\u00e9", "\u0e17\u0e35\u0e48", "\u0915\u094d\u0937\u093f", "\u1100\u1161\u11a8",
            FAMILY, "\U0001f1e8\U0001f1f3", "1\ufe0f\u20e3", "\U0001f44d\U0001f3fd"]

# Colours as charart-cli's --ink, --gradient and --paper take them; an
# empty one is left out.
COLOURS = [
    # ink, gradient, paper
    ("red", "horizontal", ""),
    ("crimson,gold", "diagonal", "ivory"),
    ("rainbow", "vertical", "#203040"),
]

# The page's chat widths against charart-cli --chat: a chat's line holds
# so many full-width characters, the cell small enough to fit.
CHATS = [
    # face, chat choice (a number: "number" and the number), text
    ("F", "phone", "墨韵书坊"),
    ("H", "desktop", "春眠不觉晓 处处闻啼鸟"),
    ("E", "27", "Hei 黑体!"),
    # An app's name: its line's width and its message's cap.
    ("F", "discord", "墨韵书坊"),
    ("H", "x", "墨"),
    ("F", "wechat", "春眠不觉晓"),
]
# The widths of the chats CHATS names, in pieces.
CHAT_PIECES = {"phone": 15, "desktop": 40, "discord": 40, "x": 15, "wechat": 15}

# What the page does to a picture against charart-cli -b with the same
# options; the picture is the one from photo() below.
PHOTO_OPTIONS = [
    # text, width, page's tone choice, threshold, fit, invert, chat, charart-cli's options
    ("", 40, "", "", True, False, "", ["--fit"]),
    ("", 40, "threshold", "60", True, False, "", ["--fit", "--threshold", "60"]),
    ("", 30, "auto", "", True, True, "", ["--fit", "--threshold", "auto", "--invert"]),
    ("墨", 40, "dither:atkinson", "", True, False, "", ["--fit", "--dither", "atkinson"]),
    ("", 40, "dither:ordered", "", True, True, "", ["--fit", "--dither", "ordered", "--invert"]),
    ("", 50, "outline", "", True, False, "", ["--fit", "--outline"]),
    ("墨", 0, "dither:floyd-steinberg", "", False, False, "", ["--dither", "floyd-steinberg"]),
    ("", 0, "dither:none", "", True, False, "phone", ["--fit", "--dither", "none", "--chat", "phone"]),
]

# The picture's tones and braille art against charart-cli with the same
# options, on the picture from photo() below.
TONE_OPTIONS = [
    # text, width, page's options (set_page_options), charart-cli's options
    ("", 40, {"fit": True, "levels": "auto"}, ["--fit", "--levels", "auto"]),
    ("", 40, {"fit": True, "brightness": "30", "contrast": "-20"}, ["--fit", "--brightness", "30", "--contrast", "-20"]),
    ("墨", 0, {"gamma": "2.5", "tone": "dither:atkinson"}, ["--gamma", "2.5", "--dither", "atkinson"]),
    ("", 30, {"fit": True, "dots": True, "levels": "auto", "gamma": "0.5"},
     ["--fit", "--dots", "--levels", "auto", "--gamma", "0.5"]),
    ("", 0, {"fit": True, "dots": True, "chat": "telegram", "gamma": "0.8"},
     ["--fit", "--dots", "--chat", "telegram", "--gamma", "0.8"]),
]

# Braille art of a text, without a picture.
DOTS = [
    # face, size, chat, text, charart-cli's options
    ("F", "A", "", "墨韵", ["-f", FACES["F"], "-s", "A"]),
    ("H", "A", "phone", "春眠不觉晓", ["-f", FACES["H"], "--chat", "phone"]),
    ("E", "A", "discord", "Hei 黑体", ["-f", FACES["E"], "--chat", "discord"]),
]

# Input the page refuses, and words its message must have, in Chinese.
BAD_INPUT = [
    # what, text, size, (ink colour, paper), words
    ("empty text", "", "A", ("", ""), "请先输入"),
    ("a huge text", "墨" * 20000, "D", ("", ""), "MB"),
    # Once past ccall's stack: every later conversion failed
    ("a text of 1.4 million characters", "墨" * 1_400_000, "A", ("", ""), "MB"),
    ("a misspelt ink colour", "墨", "A", ("reed", ""), "墨色 'reed' 无效"),
    ("an empty stop in a gradient", "墨", "A", ("red,,blue", ""), "墨色 'red,,blue' 无效"),
    ("a colour function", "墨", "A", ("rgb(1,2,3)", ""), "墨色 'rgb(1,2,3)' 无效：请用"),
    ("the picture's colours, without a picture", "墨", "A", ("picture", ""), "-b FILE"),
    ("the picture's colours in capitals", "墨", "A", ("PICTURE", ""), "-b FILE"),
    ("a short paper colour", "墨", "A", ("", "#12345"), "纸色 '#12345' 无效"),
]


class Server:
    """The site on a free port of 127.0.0.1, as any static host serves it;
    `served` lists the paths asked for, in order."""

    def __init__(self, site):
        self.served = []
        handler = functools.partial(QuietHandler, self.served, directory=site)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".webmanifest": "application/manifest+json"}

    def __init__(self, served, *args, **named):
        self.served = served
        super().__init__(*args, **named)

    def do_GET(self):
        self.served.append(self.path.split("?")[0])
        super().do_GET()

    def log_message(self, *args):
        pass


def publish(site, folder):
    """A copy of the site in `folder` as a static host holds it some time
    after its upload: its own files dated a month back, which the browser's
    HTTP cache takes as fresh for days; the faces linked, not copied."""
    os.makedirs(folder)
    month_ago = time.time() - 30 * 86400
    for name in os.listdir(site):
        source = os.path.join(site, name)
        target = os.path.join(folder, name)
        if os.path.isdir(source):
            os.symlink(source, target)
        else:
            shutil.copyfile(source, target)
            os.utime(target, (month_ago, month_ago))


def publish_next_build(folder):
    """A new build published over the one in `folder`: its index.html
    changed, and its offline.js with a new version. Returns the name of the
    offline copy the new build keeps."""
    index = os.path.join(folder, "index.html")
    with open(index, encoding="utf-8") as f:
        page = f.read()
    with open(index, "w", encoding="utf-8") as f:
        f.write(page.replace("<head>", '<head>\n<meta name="charart-build" content="next">', 1))
    offline = os.path.join(folder, "offline.js")
    with open(offline, encoding="utf-8") as f:
        script = f.read()
    name = re.search(r'const CACHE = "([^"]+)";', script).group(1) + "-next"
    with open(offline, "w", encoding="utf-8") as f:
        f.write(re.sub(r'const CACHE = "[^"]+";', 'const CACHE = "%s";' % name, script))
    return name


# The offline copy's names, and what each holds, as a script's answer.
CACHED = """
    const done = arguments[arguments.length - 1];
    caches.keys().then(async (names) => {
      const held = {};
      for (const name of names)
        held[name] = (await (await caches.open(name)).keys()).map((request) => new URL(request.url).pathname);
      done(held);
    }, (error) => done({}));"""


def start_browser(folder, language="zh-CN"):
    """Headless Chromium with its profile in `folder`, preferring `language`."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--user-data-dir=" + os.path.join(folder, "profile"), "--window-size=1280,900",
                     "--no-first-run", "--disable-background-networking", "--lang=" + language):
        options.add_argument(argument)
    downloads = os.path.join(folder, "downloads")
    os.makedirs(downloads, exist_ok=True)
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
        "intl.accept_languages": language,
    })
    service = Service(executable_path="/usr/bin/chromedriver", log_output=os.path.join(folder, "driver.log"))
    driver = webdriver.Chrome(options=options, service=service)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver


# Every text the page shows or reads out: its text nodes (hidden ones
# too, which a choice shows), the title, aria-label, placeholder and alt
# of each element, and the document's title; not what is marked as a name
# (translate="no": the faces' names, the text and its art) nor code.
SHOWN_TEXTS = """
    const out = [document.title];
    const named = (element) => element.closest('[translate="no"], code, script, style, datalist');
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode())
      if (node.data.trim() && !named(node.parentElement))
        out.push(node.data.trim());
    for (const element of document.body.querySelectorAll('*'))
      for (const attribute of ['title', 'aria-label', 'placeholder', 'alt'])
        if (element.hasAttribute(attribute) && element.getAttribute(attribute).trim() && !named(element))
          out.push(element.getAttribute(attribute).trim());
    return out;"""

# Chinese, and what Chinese punctuation and full-width forms are made of.
CHINESE = re.compile("[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\uff00-\uffef]")
# What stays as it is in Chinese: the command line's options and names, a
# file's suffix, a colour's form, and a value typed as it is.
NOT_WORDS = re.compile(r"charart(-cli)?|(?<![\w])--?[A-Za-z][\w-]*|\.\w+|#rrggbb|\b(?:rainbow|auto)\b")


def english_words(text):
    """The English words in `text`, names (capitalised) aside."""
    return re.findall(r"\b[a-z]{3,}\b", NOT_WORDS.sub(" ", text))


def cli(*arguments):
    """charart-cli's standard output, from a pipe in a UTF-8 locale."""
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env.pop("COLUMNS", None)
    return subprocess.run([ARGS.cli, *arguments], check=True, capture_output=True, env=env).stdout


def colour_arguments(ink, gradient, paper):
    return (["--ink", ink] if ink else []) + ["--gradient", gradient] + (["--paper", paper] if paper else [])


class ArtColours(html.parser.HTMLParser):
    """The colour of each piece of an html art: its span's for a ■, None
    for the rest, a list a row."""

    def __init__(self, document):
        super().__init__()
        self.rows = [[]]
        self.spans = []
        self.inside = False
        self.feed(document.decode())

    def handle_starttag(self, tag, attributes):
        if tag == "pre":
            self.inside = True
        elif tag == "span" and self.inside:
            self.spans.append(ImageColor.getrgb(dict(attributes)["style"].removeprefix("color:")))

    def handle_endtag(self, tag):
        if tag == "pre":
            self.inside = False
        elif tag == "span" and self.inside:
            self.spans.pop()

    def handle_data(self, data):
        if not self.inside:
            return
        for character in data:
            if character == "\n":
                self.rows.append([])
            else:
                self.rows[-1].append(self.spans[-1] if character == "■" and self.spans else None)


def cli_arguments(site, face, size, horizontal, width, text):
    arguments = ["-f", FACES[face], "-s", size]
    if horizontal:
        arguments.append("-H")
    if width:
        arguments += ["-w", str(width)]
    return arguments + ["--", text]


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="charart-web-")
        cls.downloads = os.path.join(cls.temp, "downloads")
        cls.site = os.path.abspath(ARGS.site)
        cls.server = Server(cls.site)
        cls.driver = start_browser(cls.temp)
        cls.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": cls.server.url.rstrip("/"),
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"],
        })
        cls.driver.get(cls.server.url)
        cls.wait_for_art(cls)
        # What the first art fetched: offline.js is asked for once it is
        # made, and then keeps more in the background.
        served = list(cls.server.served)
        cls.first_art = served[:served.index("/offline.js")] if "/offline.js" in served else served

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.close()
        shutil.rmtree(cls.temp, ignore_errors=True)

    def wait_for_art(self, timeout=60):
        """Waits until the page is no longer busy; returns its state."""
        status = self.driver.find_element(By.ID, "status")
        WebDriverWait(self.driver, timeout).until(lambda d: status.get_attribute("data-state") in ("done", "error"))
        return status.get_attribute("data-state")

    def set_inputs(self, face, size, horizontal, width, text, ink="■", blank="\u3000", colours=("", "horizontal", "")):
        d = self.driver
        d.find_element(By.CSS_SELECTOR, 'input[name="rg1"][value="%s"]' % face).click()
        d.find_element(By.CSS_SELECTOR, 'input[name="RadioGroup1"][value="%d"]' % SIZES.index(size)).click()
        box = d.find_element(By.ID, "horizontal")
        if box.is_selected() != horizontal:
            box.click()
        # Values set as a paste would set them: typing a long text key by key
        # would take minutes.
        d.execute_script("document.getElementById('width').value = arguments[0];"
                         "document.getElementById('Edit1').value = arguments[1];"
                         "document.getElementById('Edit2').value = arguments[2];"
                         "document.getElementById('Edit3').value = arguments[3];"
                         "document.getElementById('inkColour').value = arguments[4];"
                         "document.getElementById('gradient').value = arguments[5];"
                         "document.getElementById('paper').value = arguments[6];",
                         str(width), text, ink, blank, *colours)

    def convert(self, *inputs, **named):
        self.set_inputs(*inputs, **named)
        self.driver.execute_script("document.getElementById('status').dataset.state = 'asked'")
        self.driver.find_element(By.ID, "Button1").click()
        return self.wait_for_art()

    def memo(self):
        return self.driver.execute_script("return document.getElementById('Memo1').textContent")

    def status(self):
        return self.driver.find_element(By.ID, "status").text

    def test_same_art_as_the_command_line(self):
        for face, size, horizontal, width, text in SAME_ART:
            with self.subTest(face=face, size=size, horizontal=horizontal, width=width, text=text):
                self.assertEqual(self.convert(face, size, horizontal, width, text), "done", self.status())
                expected = cli("--crlf", *cli_arguments(self.site, face, size, horizontal, width, text))
                self.assertTrue(expected)
                self.assertEqual(self.memo().encode("utf-8"), expected)

    def test_typed_text_and_own_strings(self):
        d = self.driver
        self.set_inputs("F", "B", False, 0, "")
        edit = d.find_element(By.ID, "Edit1")
        edit.send_keys("书坊")
        d.execute_script("document.getElementById('Edit2').value = '#'; document.getElementById('Edit3').value = '.'")
        d.execute_script("document.getElementById('status').dataset.state = 'asked'")
        edit.send_keys("\n")  # Enter converts, as the window's default button does
        self.assertEqual(self.wait_for_art(), "done", self.status())
        self.assertEqual(self.memo().encode(), cli("--crlf", "--fg", "#", "--bg", ".",
                                                   *cli_arguments(self.site, "F", "B", False, 0, "书坊")))

    def test_copy_and_downloads(self):
        inputs = ("H", "B", True, 0, "墨韵 ok")
        self.assertEqual(self.convert(*inputs), "done", self.status())
        arguments = cli_arguments(self.site, *inputs)
        crlf = cli("--crlf", *arguments)

        self.driver.find_element(By.ID, "copy").click()
        WebDriverWait(self.driver, 10).until(lambda d: "已复制" in self.status() or "clipboard" in self.status())
        copied = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.clipboard.readText().then(done, (e) => done('failed: ' + e.message));")
        self.assertEqual(copied.encode(), crlf)

        png = os.path.join(self.temp, "drawing.png")
        cli("--image", png, *arguments)
        with Image.open(png) as picture:
            drawing = picture.convert("L")
        downloads = [
            ("txt-crlf", "墨韵 ok-crlf.txt", crlf),
            ("txt-lf", "墨韵 ok.txt", cli(*arguments)),
            ("html", "墨韵 ok.html", cli("--format", "html", *arguments)),
            ("svg", "墨韵 ok.svg", cli("--format", "svg", *arguments)),
        ]
        for kind, name, expected in downloads:
            with self.subTest(download=kind):
                self.assertEqual(self.download(kind, name), expected)
        with self.subTest(download="png"):
            with Image.open(io.BytesIO(self.download("png", "墨韵 ok.png"))) as picture:
                self.assertEqual(picture.format, "PNG")
                got = picture.convert("L")
            self.assertEqual(got.size, drawing.size)
            self.assertEqual(got.tobytes(), drawing.tobytes())

    def test_colours_as_on_the_command_line(self):
        inputs = ("F", "A", True, 0, "墨韵 ok")
        arguments = cli_arguments(self.site, *inputs)
        for ink, gradient, paper in COLOURS:
            with self.subTest(ink=ink, gradient=gradient, paper=paper):
                self.assertEqual(self.convert(*inputs, colours=(ink, gradient, paper)), "done", self.status())
                # The text stays plain, as the text format does, though
                # it is shown in colour.
                self.assertEqual(self.memo().encode(), cli("--crlf", *arguments))
                self.assertTrue(self.driver.execute_script("return document.querySelector('#Memo1 span') !== null"))
                coloured = colour_arguments(ink, gradient, paper) + arguments
                page = self.download("html", "墨韵 ok.html")
                self.assertEqual(page, cli("--format", "html", *coloured))
                self.assertIn(b"<span style=", page)
                self.assertEqual(self.download("svg", "墨韵 ok.svg"), cli("--format", "svg", *coloured))
                # The PNG's pieces take the html's colours, on the paper.
                pieces = ArtColours(page).rows[:-1]
                on = ImageColor.getrgb(paper or "white")
                with Image.open(io.BytesIO(self.download("png", "墨韵 ok.png"))) as picture:
                    got = picture.convert("RGB")
                self.assertEqual(got.size, (len(pieces[0]), len(pieces)))
                self.assertEqual(list(got.getdata()), [colour or on for row in pieces for colour in row])
        self.screenshot("web-colour.png")

    def download(self, kind, name):
        for leftover in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, leftover))
        self.driver.find_element(By.CSS_SELECTOR, '[data-download="%s"]' % kind).click()
        path = os.path.join(self.downloads, name)
        WebDriverWait(self.driver, 30).until(
            lambda d: os.path.exists(path) and not any(f.endswith(".crdownload") for f in os.listdir(self.downloads)))
        with open(path, "rb") as f:
            return f.read()

    def test_bad_input_is_told_and_the_page_goes_on(self):
        for what, text, size, (ink, paper), words in BAD_INPUT:
            with self.subTest(what):
                self.assertEqual(self.convert("F", size, False, 0, text, colours=(ink, "horizontal", paper)), "error")
                self.assertIn(words, self.status())
                self.assertEqual(self.memo(), "")
                # Not frozen: the page answers and converts again.
                self.assertEqual(self.convert("F", "A", False, 0, "墨"), "done", self.status())
                self.assertTrue(self.memo())

    def test_phone_size(self):
        d = self.driver
        d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                          {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
        try:
            self.assertEqual(self.convert("F", "A", False, 0, "墨韵书坊"), "done", self.status())
            # The controls fit the screen: only the art may scroll sideways.
            wide = d.execute_script("""
                const out = [];
                for (const e of document.querySelectorAll('input, button, label, legend, fieldset, #status'))
                  if (e.getBoundingClientRect().right > document.documentElement.clientWidth + 0.5)
                    out.push(e.id || e.textContent.trim() || e.outerHTML);
                return out;""")
            self.assertEqual(wide, [])
            self.assertLessEqual(d.execute_script("return document.documentElement.scrollWidth"),
                                 d.execute_script("return document.documentElement.clientWidth"))
            self.assertEqual(self.memo().encode(), cli("--crlf", *cli_arguments(self.site, "F", "A", False, 0,
                                                                                "墨韵书坊")))
            # The art is under the inputs, and in view once made: its
            # message and the top of the art, a tap away from the button.
            for start in (0, 10000):
                with self.subTest(scrolled_to=start):
                    d.execute_script("window.scrollTo(0, arguments[0])", start)
                    self.assertEqual(self.convert("F", "A", False, 0, "墨韵"), "done", self.status())
                    seen = d.execute_script("""
                        const art = document.getElementById('Memo1').getBoundingClientRect();
                        const status = document.getElementById('status').getBoundingClientRect();
                        return [status.top, art.top, window.innerHeight];""")
                    status_top, art_top, height = seen
                    self.assertGreaterEqual(status_top, 0, seen)
                    self.assertLess(art_top + 100, height, seen)
            self.screenshot("web-phone.png")
        finally:
            d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_page_names_its_faces_and_licences(self):
        footer = self.driver.find_element(By.ID, "faces").text
        for words in ("AR PL UMing", "AR PL KaitiM GB", "WenQuanYi Zen Hei", "Arphic Public License", "GPL"):
            self.assertIn(words, footer)
        self.assertEqual(self.convert("F", "C", False, 0, "墨韵书坊"), "done", self.status())
        # Nothing widens the page beyond the window.
        self.assertLessEqual(self.driver.execute_script("return document.documentElement.scrollWidth"),
                             self.driver.execute_script("return document.documentElement.clientWidth"))
        self.screenshot("web-desktop.png")

    def test_the_eight_faces_of_the_command_line(self):
        items = [(e.get_attribute("value"), e.find_element(By.XPATH, "..").text)
                 for e in self.driver.find_elements(By.CSS_SELECTOR, 'input[name="rg1"]')]
        listed = [line.split("\t") for line in cli("--list-fonts").decode().splitlines() if "\t" in line]
        # The command line's eight, then the page's own faces for other scripts and emoji.
        self.assertEqual(items[:len(listed)], [(item[0], item) for item, _, _ in listed])
        self.assertEqual([value for value, _ in items[len(listed):]], ["sans", "emoji"])
        # Each item's art is drawn from the face file the command line draws it with.
        self.assertEqual({item[0]: file.removesuffix(":0") for item, _, file in listed},
                         {face: file for face, file in FACES.items() if len(face) == 1})
        footer = self.driver.find_element(By.ID, "faces").text
        for words in ("Noto Serif CJK SC Bold", "LXGW WenKai", "cwTeXKai", "cwTeXYen", "cwTeXFangSong",
                      "SIL Open Font License", "GNU GPL 第 2 版或更新版本"):
            self.assertIn(words, footer)

    def test_more_faces_as_on_the_command_line(self):
        for face, text in MORE_FACES_ART:
            for size, horizontal in (("A", False), ("D", True)):
                with self.subTest(face=face, size=size, text=text):
                    self.assertEqual(self.convert(face, size, horizontal, 0, text), "done", self.status())
                    expected = cli("--crlf", *cli_arguments(self.site, face, size, horizontal, 0, text))
                    self.assertTrue(expected)
                    self.assertEqual(self.memo().encode("utf-8"), expected)

    def test_a_face_lacking_a_character_takes_the_nearest_face(self):
        for face, stand_in, character in STAND_INS:
            with self.subTest(face=face, stand_in=stand_in, character=character):
                self.assertEqual(self.convert(stand_in, "C", False, 0, character), "done", self.status())
                expected = self.memo()
                self.assertEqual(self.convert(face, "C", False, 0, character), "done", self.status())
                self.assertNotIn(character, self.status())
                self.assertEqual(self.memo(), expected)

    def picture(self, name, flipped=False):
        """A small PNG: a red block, a grey band, and a corner of no
        opacity, which is paper."""
        picture = Image.new("RGBA", (90, 70), (255, 255, 255, 255))
        for x in range(90):
            for y in range(70):
                if 10 <= x < 60 and 5 <= y < 40:
                    picture.putpixel((x, y), (200, 30, 30, 255))
                elif 50 <= y < 56:
                    picture.putpixel((x, y), (128, 128, 128, 255))
                elif x >= 60 and y >= 40:
                    picture.putpixel((x, y), (0, 0, 255, 0))
        if flipped:
            picture = picture.transpose(Image.Transpose.FLIP_LEFT_RIGHT)
        path = os.path.join(self.temp, name)
        picture.save(path)
        return path

    def test_pictures_as_on_the_command_line(self):
        inputs = ("F", "A", False, 0, "墨韵")
        arguments = cli_arguments(self.site, *inputs)
        try:
            png = self.picture("picture.png")
            # Through the file picker.
            self.set_inputs(*inputs)
            self.driver.execute_script("document.getElementById('status').dataset.state = 'asked'")
            self.driver.find_element(By.ID, "picture").send_keys(png)
            self.assertEqual(self.wait_for_art(), "done", self.status())
            self.assertEqual(self.memo().encode(), cli("--crlf", "-b", png, *arguments))
            # The ink in the picture's colours.
            self.assertEqual(self.convert(*inputs, colours=("picture", "horizontal", "")), "done", self.status())
            self.assertEqual(self.download("html", "墨韵.html"),
                             cli("--format", "html", "-b", png, "--ink", "picture", *arguments))
            # Dropped onto the page.
            dropped = self.picture("dropped.png", flipped=True)
            with open(dropped, "rb") as f:
                data = base64.b64encode(f.read()).decode()
            self.set_inputs(*inputs)
            self.driver.execute_script("""
                const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
                const transfer = new DataTransfer();
                transfer.items.add(new File([bytes], "dropped.png", {type: "image/png"}));
                document.getElementById('status').dataset.state = 'asked';
                document.getElementById('Memo1').dispatchEvent(
                  new DragEvent("drop", {dataTransfer: transfer, bubbles: true, cancelable: true}));""", data)
            self.assertEqual(self.wait_for_art(), "done", self.status())
            self.assertEqual(self.memo().encode(), cli("--crlf", "-b", dropped, *arguments))
            self.assertIn("dropped.png", self.driver.find_element(By.ID, "pictureName").text)
            # And back to no picture.
            self.driver.execute_script("document.getElementById('status').dataset.state = 'asked'")
            self.driver.find_element(By.ID, "clearPicture").click()
            self.assertEqual(self.wait_for_art(), "done", self.status())
            self.assertEqual(self.memo().encode(), cli("--crlf", *arguments))
        finally:
            # Later tests draw on no picture.
            button = self.driver.find_element(By.ID, "clearPicture")
            if button.is_enabled():
                button.click()
                self.wait_for_art()

    def set_page_options(self, chat="", fit=False, tone="", threshold="", invert=False, dots=False, levels="",
                         brightness="0", contrast="0", gamma="1"):
        """The chat's width, --dots and the picture's options, as a user
        chooses them; a number of characters is the chat's own number
        field."""
        self.driver.execute_script("""
            const [chat, fit, tone, threshold, invert, dots, levels, brightness, contrast, gamma] = arguments;
            document.getElementById('dots').checked = dots;
            document.getElementById('levels').value = levels;
            document.getElementById('brightness').value = brightness;
            document.getElementById('contrast').value = contrast;
            document.getElementById('gamma').value = gamma;
            const select = document.getElementById('chat');
            const number = /^\\d+$/.test(chat);
            select.value = number ? 'number' : chat;
            if (number)
              document.getElementById('chatWidth').value = chat;
            select.dispatchEvent(new Event('change'));
            document.getElementById('fit').checked = fit;
            document.getElementById('tone').value = tone;
            document.getElementById('tone').dispatchEvent(new Event('change'));
            if (threshold)
              document.getElementById('threshold').value = threshold;
            document.getElementById('invert').checked = invert;""", chat, fit, tone, threshold, invert, dots, levels,
                                   brightness, contrast, gamma)

    def test_chat_widths_as_on_the_command_line(self):
        try:
            for face, chat, text in CHATS:
                with self.subTest(face=face, chat=chat, text=text):
                    self.set_inputs(face, "A", False, 0, text)
                    self.set_page_options(chat=chat)
                    # The size, -H and -w give way to the chat.
                    self.assertFalse(self.driver.find_element(By.ID, "width").is_enabled())
                    self.driver.execute_script("document.getElementById('status').dataset.state = 'asked'")
                    self.driver.find_element(By.ID, "Button1").click()
                    self.assertEqual(self.wait_for_art(), "done", self.status())
                    expected = cli("--crlf", "--chat", chat, "-f", FACES[face], "--", text)
                    self.assertEqual(self.memo().encode(), expected)
                    self.assertLessEqual(max(len(row) for row in self.memo().split("\r\n")),
                                         CHAT_PIECES.get(chat) or int(chat))
            # Art no cell fits into an app's cap is refused, in Chinese.
            self.set_inputs("F", "A", False, 0, "春眠不觉晓")
            self.set_page_options(chat="x")
            self.driver.execute_script("document.getElementById('status').dataset.state = 'asked'")
            self.driver.find_element(By.ID, "Button1").click()
            self.assertEqual(self.wait_for_art(), "error")
            self.assertIn("的上限 280 个加权字符", self.status())
            # One too narrow is refused by the form, as its least value.
            self.set_page_options(chat="11")
            self.assertFalse(self.driver.execute_script("return document.getElementById('chatWidth').checkValidity()"))
        finally:
            self.set_page_options()

    def test_shared_link_keeps_the_chat_width(self):
        try:
            for chat, fragment in [("phone", "c=phone"), ("20", "c=20"), ("telegram", "c=telegram")]:
                with self.subTest(chat=chat):
                    self.set_inputs("F", "A", False, 0, "春眠 不觉晓")
                    self.set_page_options(chat=chat)
                    self.driver.execute_script("document.getElementById('status').dataset.state = 'asked'")
                    self.driver.find_element(By.ID, "Button1").click()
                    self.assertEqual(self.wait_for_art(), "done", self.status())
                    link = self.driver.current_url
                    self.assertIn(fragment, link)
                    art = self.memo()
                    # Opened afresh, with the chat left off before.
                    self.set_page_options()
                    self.driver.get("about:blank")
                    self.driver.get(link)
                    self.assertEqual(self.wait_for_art(), "done", self.status())
                    self.assertEqual(self.memo(), art)
                    self.assertEqual(self.driver.execute_script("return document.getElementById('chat').value"),
                                     "number" if chat.isdigit() else chat)
        finally:
            self.driver.get(self.server.url)
            self.wait_for_art()

    def photo(self, name):
        """A small photograph: light and shade with grain, a dark disc for
        a face, opaque throughout."""
        picture = Image.new("RGB", (120, 90))
        for x in range(120):
            for y in range(90):
                grain = (x * 37 + y * 91) % 23
                inside = (x - 60) ** 2 + (y - 45) ** 2 < 25 ** 2
                shade = 60 if inside else 140 + x // 2
                picture.putpixel((x, y), (shade + grain, shade - 20 + grain, shade // 2 + grain))
        path = os.path.join(self.temp, name)
        picture.save(path)
        return path

    def test_photo_options_as_on_the_command_line(self):
        png = self.photo("photo.png")
        face = ["-f", FACES["F"], "-s", "A"]
        try:
            self.set_inputs("F", "A", False, 0, "墨")
            self.driver.execute_script("document.getElementById('status').dataset.state = 'asked'")
            self.driver.find_element(By.ID, "picture").send_keys(png)
            self.assertEqual(self.wait_for_art(), "done", self.status())
            for text, width, tone, threshold, fit, invert, chat, options in PHOTO_OPTIONS:
                with self.subTest(options=" ".join(options), text=text, width=width):
                    self.set_inputs("F", "A", False, width, text)
                    self.set_page_options(chat=chat, fit=fit, tone=tone, threshold=threshold, invert=invert)
                    self.driver.execute_script("document.getElementById('status').dataset.state = 'asked'")
                    self.driver.find_element(By.ID, "Button1").click()
                    self.assertEqual(self.wait_for_art(), "done", self.status())
                    width_option = ["-w", str(width)] if width else []
                    expected = cli("--crlf", *face, *width_option, "-b", png, *options, "--", text)
                    self.assertIn("■".encode(), expected)
                    self.assertEqual(self.memo().encode(), expected)
            # The ink in the picture's colours, fitted and dithered.
            self.set_inputs("F", "A", False, 40, "", colours=("picture", "horizontal", ""))
            self.set_page_options(fit=True, tone="dither:floyd-steinberg")
            self.driver.execute_script("document.getElementById('status').dataset.state = 'asked'")
            self.driver.find_element(By.ID, "Button1").click()
            self.assertEqual(self.wait_for_art(), "done", self.status())
            self.assertEqual(self.download("html", "charart.html"),
                             cli("--format", "html", *face, "-w", "40", "-b", png, "--fit", "--dither",
                                 "floyd-steinberg", "--ink", "picture", "--", ""))
            self.screenshot("web-photo.png")
        finally:
            self.set_page_options()
            button = self.driver.find_element(By.ID, "clearPicture")
            if button.is_enabled():
                button.click()
                self.wait_for_art()
            # The picture's options wait for the next picture, greyed out.
            self.assertFalse(self.driver.find_element(By.ID, "fit").is_enabled())

    def test_chat_menu_lists_the_apps(self):
        names = self.driver.execute_script(
            "return [...document.getElementById('chat').options].map((option) => option.value)")
        for app in ("discord", "telegram", "slack", "line", "whatsapp", "qq", "wechat", "x"):
            self.assertIn(app, names)

    def test_dots_on_a_text_as_on_the_command_line(self):
        try:
            for face, size, chat, text, options in DOTS:
                with self.subTest(chat=chat, text=text):
                    self.set_inputs(face, size, False, 0, text)
                    self.set_page_options(chat=chat, dots=True)
                    self.driver.execute_script("document.getElementById('status').dataset.state = 'asked'")
                    self.driver.find_element(By.ID, "Button1").click()
                    self.assertEqual(self.wait_for_art(), "done", self.status())
                    expected = cli("--crlf", "--dots", *options, "--", text)
                    self.assertEqual(self.memo().encode(), expected)
            # Kept in the shared link.
            link = self.driver.current_url
            self.assertIn("d=1", link)
            art = self.memo()
            self.set_page_options()
            self.driver.get("about:blank")
            self.driver.get(link)
            self.assertEqual(self.wait_for_art(), "done", self.status())
            self.assertEqual(self.memo(), art)
            self.assertTrue(self.driver.find_element(By.ID, "dots").is_selected())
        finally:
            self.driver.get(self.server.url)
            self.set_page_options()
            self.wait_for_art()

    def test_tone_options_as_on_the_command_line(self):
        png = self.photo("tones.png")
        face = ["-f", FACES["F"], "-s", "A"]
        try:
            self.set_inputs("F", "A", False, 0, "墨")
            self.driver.execute_script("document.getElementById('status').dataset.state = 'asked'")
            self.driver.find_element(By.ID, "picture").send_keys(png)
            self.assertEqual(self.wait_for_art(), "done", self.status())
            for text, width, page_options, options in TONE_OPTIONS:
                with self.subTest(options=" ".join(options), text=text, width=width):
                    self.set_inputs("F", "A", False, width, text)
                    self.set_page_options(**page_options)
                    self.driver.execute_script("document.getElementById('status').dataset.state = 'asked'")
                    self.driver.find_element(By.ID, "Button1").click()
                    self.assertEqual(self.wait_for_art(), "done", self.status())
                    width_option = ["-w", str(width)] if width else []
                    expected = cli("--crlf", *face, *width_option, "-b", png, *options, "--", text)
                    self.assertEqual(self.memo().encode(), expected)
            # The tones are kept in the shared link.
            self.assertIn("ga=0.8", self.driver.current_url)
        finally:
            self.set_page_options()
            button = self.driver.find_element(By.ID, "clearPicture")
            if button.is_enabled():
                button.click()
                self.wait_for_art()
            self.assertFalse(self.driver.find_element(By.ID, "levels").is_enabled())

    def test_first_art_fetches_little(self):
        sizes = {}
        for name in dict.fromkeys(self.first_art):
            path = name.lstrip("/")
            path = os.path.join(self.site, path if path and not path.endswith("/") else path + "index.html")
            if not os.path.isfile(path):
                continue  # a 404, of a few bytes
            with open(path, "rb") as f:
                sizes[name] = len(gzip.compress(f.read(), 6))
        self.assertIn("/fonts/song/c0.ttf", sizes)
        self.assertLessEqual(sum(sizes.values()), FIRST_ART_BUDGET, sizes)
        # Chinese needs no shaping, nor its module.
        self.assertFalse([name for name in sizes if "charart-full" in name], sizes)

    def test_shaped_art_as_on_the_command_line(self):
        for face, size, horizontal, width, text in SHAPED_ART:
            with self.subTest(face=face, size=size, horizontal=horizontal, text=text):
                self.assertEqual(self.convert(face, size, horizontal, width, text), "done", self.status())
                expected = cli("--crlf", *cli_arguments(self.site, face, size, horizontal, width, text))
                self.assertEqual(self.memo().encode("utf-8"), expected)
        self.assertIn("/charart-full.wasm", self.server.served)
        # An emoji's own colours, in html as on the command line.
        inputs = ("emoji", "A", True, 0, "\U0001f600\U0001f389")
        self.assertEqual(self.convert(*inputs, colours=("glyph", "horizontal", "")), "done", self.status())
        page = self.download("html", "\U0001f600\U0001f389.html")
        self.assertEqual(page, cli("--format", "html", "--ink", "glyph", "--gradient", "horizontal",
                                   *cli_arguments(self.site, *inputs)))
        self.assertGreater(len({c for row in ArtColours(page).rows for c in row} - {None}), 3)
        self.assertEqual(self.download("svg", "\U0001f600\U0001f389.svg"),
                         cli("--format", "svg", "--ink", "glyph", "--gradient", "horizontal",
                             *cli_arguments(self.site, *inputs)))

    def test_clusters_as_on_the_command_line(self):
        for fill in CLUSTERS:
            with self.subTest(fill=fill):
                self.assertEqual(self.convert("F", "A", True, 80, "墨墨", ink=fill, blank="  "), "done",
                                 self.status())
                expected = cli("--crlf", "--fg", fill, "--bg", "  ", *cli_arguments(self.site, "F", "A", True, 80, "墨墨"))
                self.assertEqual(self.memo().encode("utf-8"), expected)

    def test_a_character_no_face_has_is_named(self):
        self.assertEqual(self.convert("sans", "A", True, 0, "مر\U0010fffd"), "done", self.status())
        self.assertIn("\U0010fffd", self.status())
        self.assertNotIn("م", self.status())

    def test_what_a_face_lacks_comes_from_another(self):
        # 龘 is not in 楷体's face: 宋体's slice draws it, and nothing is
        # missing; 𠀀 is in no face, and is named while the rest converts.
        self.assertEqual(self.convert("H", "B", False, 0, "墨龘"), "done", self.status())
        self.assertNotIn("龘", self.status())
        kai_and_song = self.memo()
        self.assertEqual(self.convert("H", "B", False, 0, "墨\U000F0000"), "done", self.status())
        self.assertIn("\U000F0000", self.status())
        self.assertNotEqual(self.memo(), kai_and_song)
        self.assertEqual(self.convert("F", "A", False, 0, "墨𠀀韵"), "done", self.status())
        self.assertIn("𠀀", self.status())
        self.assertNotIn("墨", self.status())
        self.assertTrue(self.memo())
        # 龘 came from one of 宋体's slices outside GB 2312.
        self.assertTrue([path for path in self.server.served if path.startswith("/fonts/song/u")])

    def test_download_names(self):
        for text, name in [("墨韵书坊", "墨韵书坊-crlf.txt"), ("../a:b*", "_a_b_-crlf.txt"), ("...", "charart-crlf.txt")]:
            with self.subTest(text=text):
                self.assertEqual(self.convert("F", "A", False, 0, text), "done", self.status())
                self.assertTrue(self.download("txt-crlf", name))

    def test_a_long_bad_colour_on_a_phone(self):
        d = self.driver
        d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                          {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
        try:
            self.assertEqual(self.convert("F", "A", False, 0, "墨", colours=("", "horizontal", "ivory")), "done")
            self.assertEqual(self.convert("F", "A", False, 0, "墨", colours=("", "horizontal", "x" * 300)), "error")
            self.assertLessEqual(d.execute_script("return document.documentElement.scrollWidth"),
                                 d.execute_script("return document.documentElement.clientWidth"))
            # No paper colour left from the art before.
            self.assertEqual(d.execute_script("return document.getElementById('Memo1').style.background"), "")
        finally:
            d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_every_label_in_one_language(self):
        # A picture held shows the picture's options, and a chat's number
        # field its label.
        self.set_page_options(chat="number")
        try:
            left = [t for t in self.driver.execute_script(SHOWN_TEXTS) if english_words(t)]
            self.assertEqual(left, [], "English on the Chinese page")
        finally:
            self.set_page_options()
        folder = tempfile.mkdtemp(dir=self.temp)
        other = start_browser(folder, "en-GB")
        try:
            other.get(self.server.url)
            status = other.find_element(By.ID, "status")
            WebDriverWait(other, 60).until(lambda d: status.get_attribute("data-state") in ("done", "error"))
            self.assertEqual(other.execute_script("return document.documentElement.lang"), "en")
            left = [t for t in other.execute_script(SHOWN_TEXTS) if CHINESE.search(t)]
            self.assertEqual(left, [], "Chinese on the English page")
            # The faces' names stay as they are.
            self.assertIn("F 宋体", other.find_element(By.ID, "faces").text)
            self.assertIn("Convert", other.execute_script(SHOWN_TEXTS))
        finally:
            other.quit()

    def accessibility_faults(self, driver):
        """axe-core's violations on the page `driver` shows, each with the
        elements at fault."""
        with open(ARGS.axe, encoding="utf-8") as f:
            driver.execute_script(f.read())
        driver.set_script_timeout(120)
        return driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            axe.run(document).then(
              (result) => done(result.violations.map((v) => [v.id, v.help, v.nodes.map((n) => n.target.join(" "))])),
              (error) => done(["axe failed", String(error)]));""")

    def test_accessible_in_both_languages(self):
        self.assertTrue(os.path.exists(ARGS.axe), "no axe-core at %s: make test-web installs it" % ARGS.axe)
        self.assertEqual(self.convert("F", "A", False, 0, "墨韵"), "done", self.status())
        self.assertEqual(self.accessibility_faults(self.driver), [])
        folder = tempfile.mkdtemp(dir=self.temp)
        other = start_browser(folder, "en-US")
        try:
            other.get(self.server.url)
            status = other.find_element(By.ID, "status")
            WebDriverWait(other, 60).until(lambda d: status.get_attribute("data-state") in ("done", "error"))
            self.assertEqual(self.accessibility_faults(other), [])
        finally:
            other.quit()

    def test_shared_link_in_a_new_browser_in_english(self):
        inputs = ("H", "C", True, 12, "春眠 不觉晓")
        self.assertEqual(self.convert(*inputs, ink="#", blank=".", colours=("red", "vertical", "")), "done")
        link = self.driver.current_url
        self.assertIn("#", link)
        art = self.memo()
        self.assertEqual(art.encode(), cli("--crlf", "--fg", "#", "--bg", ".", *cli_arguments(self.site, *inputs)))
        # The settings never reach the server.
        self.assertFalse([path for path in self.server.served if "春" in path or "%E6" in path])
        folder = tempfile.mkdtemp(dir=self.temp)
        other = start_browser(folder, "en-US")
        try:
            other.get(link)
            status = other.find_element(By.ID, "status")
            WebDriverWait(other, 60).until(lambda d: status.get_attribute("data-state") in ("done", "error"))
            self.assertEqual(status.get_attribute("data-state"), "done", status.text)
            self.assertEqual(other.execute_script("return document.getElementById('Memo1').textContent"), art)
            self.assertEqual(other.find_element(By.ID, "inkColour").get_attribute("value"), "red")
            # In English, with the same ids.
            self.assertRegex(status.text, r"^\d+ × \d+, [\d.]+ ms")
            self.assertIn("Nothing is sent anywhere", other.find_element(By.ID, "faces").text)
            other.execute_script("document.getElementById('Edit1').value = ''")
            other.find_element(By.ID, "Button1").click()
            WebDriverWait(other, 10).until(lambda d: status.get_attribute("data-state") == "error")
            self.assertIn("Type the text", status.text)
        finally:
            other.quit()
        # A text too long for an address leaves none, rather than the
        # last one's.
        self.assertEqual(self.convert("F", "A", True, 0, "墨" * 4000), "done", self.status())
        self.assertEqual(self.driver.execute_script("return location.hash"), "")

    def test_installs_and_works_again_without_the_network(self):
        d = self.driver
        self.assertEqual(self.convert("F", "B", False, 0, "春眠不觉晓"), "done", self.status())
        # Kept once offline.js has taken over and kept every face slice
        # fetched so far.
        slices = sorted({path.lstrip("/") for path in self.server.served if path.startswith("/fonts/")})
        WebDriverWait(d, 60).until(lambda d: d.execute_async_script("""
            const [urls, done] = arguments;
            caches.keys().then(async (names) => {
              const caches_ = await Promise.all(names.map((name) => caches.open(name)));
              for (const url of urls)
                if (!(await Promise.all(caches_.map((cache) => cache.match(url)))).some(Boolean))
                  return done(false);
              done(true);
            }, () => done(false));""", slices))
        # Browsers offer to install it.
        self.assertEqual(d.execute_cdp_cmd("Page.getInstallabilityErrors", {}).get("installabilityErrors"), [])
        expected = self.memo()
        d.set_network_conditions(offline=True, latency=0, download_throughput=0, upload_throughput=0)
        try:
            d.refresh()
            self.assertEqual(self.wait_for_art(), "done", self.status())
            self.assertEqual(self.convert("F", "B", False, 0, "春眠不觉晓"), "done", self.status())
            self.assertEqual(self.memo(), expected)
        finally:
            d.delete_network_conditions()
            d.get(self.server.url)
            self.wait_for_art()

    def test_keeps_the_shaping_module_without_the_network(self):
        d = self.driver
        self.assertEqual(self.convert("sans", "A", True, 0, "مرحبا"), "done", self.status())
        expected = self.memo()
        kept = ["charart-full.js", "charart-full.wasm", "fonts/sans/c0.ttf"]
        WebDriverWait(d, 60).until(lambda d: d.execute_async_script("""
            const [urls, done] = arguments;
            caches.keys().then(async (names) => {
              const caches_ = await Promise.all(names.map((name) => caches.open(name)));
              for (const url of urls)
                if (!(await Promise.all(caches_.map((cache) => cache.match(url)))).some(Boolean))
                  return done(false);
              done(true);
            }, () => done(false));""", kept))
        d.set_network_conditions(offline=True, latency=0, download_throughput=0, upload_throughput=0)
        try:
            d.refresh()
            self.wait_for_art()
            self.assertEqual(self.convert("sans", "A", True, 0, "مرحبا"), "done", self.status())
            self.assertEqual(self.memo(), expected)
        finally:
            d.delete_network_conditions()
            d.get(self.server.url)
            self.wait_for_art()

    def test_pictures_and_other_scripts_with_the_server_stopped(self):
        # A browser of its own on a server of its own: nothing it has is
        # from another test. Its first art is Chinese only.
        server = Server(self.site)
        folder = tempfile.mkdtemp(dir=self.temp)
        other = start_browser(folder)
        stopped = False
        try:
            other.get(server.url)
            status = other.find_element(By.ID, "status")
            def state(d=other):
                WebDriverWait(d, 60).until(lambda d: status.get_attribute("data-state") in ("done", "error"))
                return status.get_attribute("data-state")
            self.assertEqual(state(), "done", status.text)
            served = list(server.served)
            first = served[:served.index("/offline.js")] if "/offline.js" in served else served
            self.assertFalse([path for path in first if "charart-full" in path or "/sans/" in path])
            # Kept in the background, unasked.
            kept = ["/charart-full.js", "/charart-full.wasm", "/fonts/sans/c0.ttf"]
            WebDriverWait(other, 60).until(
                lambda d: all(any(path in held for held in d.execute_async_script(CACHED).values()) for path in kept))
            server.close()
            stopped = True
            # An Arabic word, shaped.
            other.find_element(By.CSS_SELECTOR, 'input[name="rg1"][value="sans"]').click()
            other.execute_script("document.getElementById('Edit1').value = arguments[0];"
                                 "document.getElementById('status').dataset.state = 'asked'", "مرحبا")
            other.find_element(By.ID, "Button1").click()
            self.assertEqual(state(), "done", status.text)
            self.assertEqual(other.execute_script("return document.getElementById('Memo1').textContent").encode(),
                             cli("--crlf", *cli_arguments(self.site, "sans", "A", False, 0, "مرحبا")))
            # A picture.
            png = self.photo("offline.png")
            other.find_element(By.CSS_SELECTOR, 'input[name="rg1"][value="F"]').click()
            other.execute_script("document.getElementById('Edit1').value = '墨';"
                                 "document.getElementById('status').dataset.state = 'asked'")
            other.find_element(By.ID, "picture").send_keys(png)
            self.assertEqual(state(), "done", status.text)
            self.assertEqual(other.execute_script("return document.getElementById('Memo1').textContent").encode(),
                             cli("--crlf", "-b", png, *cli_arguments(self.site, "F", "A", False, 0, "墨")))
        finally:
            other.quit()
            if not stopped:
                server.close()

    def wait_until_kept(self, paths, timeout=60):
        """Waits until the offline copy holds each of `paths` (absolute)."""
        WebDriverWait(self.driver, timeout).until(
            lambda d: all(any(path in held for held in d.execute_async_script(CACHED).values()) for path in paths))

    def visit_published_site(self, name):
        """A copy of the site, published in a folder of its own and served
        from an origin of its own, visited until offline.js keeps it."""
        folder = os.path.join(self.temp, name)
        publish(self.site, folder)
        server = Server(folder)
        self.addCleanup(server.close)
        self.driver.get(server.url)
        self.assertEqual(self.wait_for_art(), "done", self.status())
        WebDriverWait(self.driver, 60).until(lambda d: d.execute_script("return navigator.serviceWorker.controller"))
        self.wait_until_kept(["/index.html", "/charart.wasm", "/fonts/song/c0.ttf"])
        return folder, server

    def test_a_new_build_replaces_the_offline_copy(self):
        d = self.driver
        folder, server = self.visit_published_site("first-build")
        art = self.memo()
        kept = publish_next_build(folder)
        del server.served[:]
        # The first load after it: the old copy's page, which reloads onto
        # the new build once offline.js has kept it whole; no click.
        d.refresh()
        WebDriverWait(d, 60, ignored_exceptions=(WebDriverException,)).until(
            lambda d: d.execute_script("return document.querySelector('meta[name=charart-build]') !== null"))
        self.assertEqual(self.wait_for_art(), "done", self.status())
        self.assertEqual(self.memo(), art)
        # Asked of the server, past the browser's HTTP cache, which still
        # held the old build's pages as fresh.
        for path in ("/index.html", "/page.js", "/worker.js", "/charart.js", "/charart.wasm"):
            self.assertIn(path, server.served)
        # The new copy alone, the old one dropped.
        held = d.execute_async_script(CACHED)
        self.assertEqual(list(held), [kept])
        self.assertIn("/index.html", held[kept])
        # And again, from the new copy.
        d.refresh()
        self.assertEqual(self.wait_for_art(), "done", self.status())
        self.assertTrue(d.execute_script("return document.querySelector('meta[name=charart-build]') !== null"))
        d.get(self.server.url)
        self.wait_for_art()

    def test_a_damaged_copy_is_fetched_again(self):
        d = self.driver
        folder, server = self.visit_published_site("damaged")
        art = self.memo()
        # The module and a face slice damaged where the browser keeps them.
        d.execute_async_script("""
            const [paths, done] = arguments;
            caches.keys().then(async (names) => {
              for (const name of names) {
                const cache = await caches.open(name);
                for (const path of paths)
                  if (await cache.match(path))
                    await cache.put(path, new Response(new Uint8Array(4096).fill(7),
                                                       {headers: {"Content-Type": "application/wasm"}}));
              }
              done();
            });""", ["/charart.wasm", "/fonts/song/c0.ttf"])
        del server.served[:]
        d.refresh()
        self.assertEqual(self.wait_for_art(), "done", self.status())
        self.assertEqual(self.memo(), art)
        # Said, and fetched again from the server.
        self.assertIn("charart.wasm", self.status())
        self.assertIn("fonts/song/c0.ttf", self.status())
        self.assertIn("/charart.wasm", server.served)
        self.assertIn("/fonts/song/c0.ttf", server.served)
        # The offline copy holds them whole again: the next load says nothing.
        for path in ("charart.wasm", "fonts/song/c0.ttf"):
            with open(os.path.join(folder, path), "rb") as f:
                whole = hashlib.sha256(f.read()).hexdigest()
            WebDriverWait(d, 30).until(lambda d: d.execute_async_script("""
                const [path, done] = arguments;
                caches.match(path).then(async (response) => {
                  if (!response)
                    return done("");
                  const digest = await crypto.subtle.digest("SHA-256", await response.arrayBuffer());
                  done([...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join(""));
                });""", "/" + path) == whole)
        d.refresh()
        self.assertEqual(self.wait_for_art(), "done", self.status())
        self.assertNotIn("charart.wasm", self.status())
        d.get(self.server.url)
        self.wait_for_art()

    def test_a_huge_text_is_refused_before_its_faces_come(self):
        # 20,000 distinct ideographs would need well over a hundred slices.
        text = "".join(chr(0x4E00 + i) for i in range(20000))
        start = len(self.server.served)
        self.assertEqual(self.convert("F", "A", False, 0, text), "error")
        self.assertIn("MB", self.status())
        self.assertEqual([path for path in self.server.served[start:] if path.startswith("/fonts/")
                          and not path.endswith(".json")], [])
        self.assertEqual(self.memo(), "")
        self.assertEqual(self.convert("F", "A", False, 0, "墨"), "done", self.status())

    def test_shared_link_with_a_nul_draws_the_whole_text(self):
        d = self.driver
        try:
            d.get("about:blank")
            with open(os.path.join(BAD_INPUTS, "share-link-cut-at-nul.fragment")) as f:
                d.get(self.server.url + f.read().strip())
            self.assertEqual(self.wait_for_art(), "done", self.status())
            self.assertEqual(d.execute_script("return document.getElementById('Edit1').value"), "a\0b")
            rows = self.memo().split("\r\n")
            # The art of the whole text: as large as the command line's
            # for the same text piped to it, and not that of the "a" alone.
            env = dict(os.environ, LC_ALL="C.UTF-8")
            expected = subprocess.run([ARGS.cli, "--crlf", "-H", "-f", FACES["F"], "-s", "A"], input=b"a\0b",
                                      check=True, capture_output=True, env=env).stdout.decode().split("\r\n")
            self.assertEqual([len(row) for row in rows], [len(row) for row in expected])
            self.assertEqual(self.convert("F", "A", True, 0, "a"), "done", self.status())
            self.assertLess(len(self.memo()), len("\r\n".join(rows)))
        finally:
            d.get(self.server.url)
            self.wait_for_art()

    def screenshot(self, name):
        folder = ARGS.screenshots or self.temp
        os.makedirs(folder, exist_ok=True)
        self.assertTrue(self.driver.save_screenshot(os.path.join(folder, name)))


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--screenshots", help="folder to keep the screenshots in")
    parser.add_argument("--axe", help="axe-core's axe.min.js (make test-web installs it with npm into "
                        "BUILD-npm); by default SITE's -web turned -npm")
    ARGS, rest = parser.parse_known_args()
    ARGS.cli = os.path.abspath(ARGS.cli)
    if not ARGS.axe:
        ARGS.axe = os.path.join(re.sub(r"-web$", "-npm", os.path.abspath(ARGS.site)),
                                "node_modules", "axe-core", "axe.min.js")
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
