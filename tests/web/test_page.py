#!/usr/bin/python3
"""The web page as its users meet it: served from 127.0.0.1 and driven in
headless Chromium, at a desktop's size and a phone's. Its art must be
charart-cli's with the same face file, byte for byte; copying and every
download must hold that art; bad input must get a message, and the page
must go on working after it.

    test_page.py --site build-web --cli build-test/app/charart-cli [--screenshots DIR]

Everything it writes goes to a temporary folder, unless --screenshots names
a folder for the screenshots (doc/screenshots, when updating them).
"""

import argparse
import functools
import html.parser
import http.server
import io
import os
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
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None

FACES = {"E": "hei", "F": "song", "H": "kai"}
SIZES = "ABCD"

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
]

# Colours as charart-cli's --ink, --gradient and --paper take them; an
# empty one is left out.
COLOURS = [
    # ink, gradient, paper
    ("red", "horizontal", ""),
    ("crimson,gold", "diagonal", "ivory"),
    ("rainbow", "vertical", "#203040"),
]

# Input the page refuses, and words its message must have.
BAD_INPUT = [
    # what, text, size, (ink colour, paper), words
    ("empty text", "", "A", ("", ""), "Type the text"),
    ("a character the face lacks", "墨韵龘書", "A", ("", ""), "has no 龘書"),
    ("a huge text", "墨" * 20000, "D", ("", ""), "MB"),
    ("a misspelt ink colour", "墨", "A", ("reed", ""), "invalid ink colour 'reed'"),
    ("an empty stop in a gradient", "墨", "A", ("red,,blue", ""), "invalid ink colour 'red,,blue'"),
    ("a colour function", "墨", "A", ("rgb(1,2,3)", ""), "invalid ink colour 'rgb(1,2,3)': use"),
    ("the picture's colours, without a picture", "墨", "A", ("picture", ""), "-b FILE"),
    ("the picture's colours in capitals", "墨", "A", ("PICTURE", ""), "-b FILE"),
    ("a short paper colour", "墨", "A", ("", "#12345"), "invalid paper colour '#12345'"),
]


class Server:
    """The site on a free port of 127.0.0.1, as any static host serves it."""

    def __init__(self, site):
        handler = functools.partial(QuietHandler, directory=site)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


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
    arguments = ["-f", os.path.join(site, "fonts", FACES[face] + ".ttf"), "-s", size]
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
        os.mkdir(cls.downloads)
        cls.site = os.path.abspath(ARGS.site)
        cls.server = Server(cls.site)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         "--user-data-dir=" + os.path.join(cls.temp, "profile"), "--window-size=1280,900",
                         "--no-first-run", "--disable-background-networking"):
            options.add_argument(argument)
        options.add_experimental_option("prefs", {
            "download.default_directory": cls.downloads,
            "download.prompt_for_download": False,
        })
        service = Service(executable_path="/usr/bin/chromedriver", log_output=os.path.join(cls.temp, "driver.log"))
        cls.driver = webdriver.Chrome(options=options, service=service)
        cls.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                   {"behavior": "allow", "downloadPath": cls.downloads})
        cls.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": cls.server.url.rstrip("/"),
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"],
        })
        cls.driver.get(cls.server.url)
        cls.wait_for_art(cls)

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
            ("txt-crlf", "charart.txt", crlf),
            ("txt-lf", "charart.txt", cli(*arguments)),
            ("html", "charart.html", cli("--format", "html", *arguments)),
            ("svg", "charart.svg", cli("--format", "svg", *arguments)),
        ]
        for kind, name, expected in downloads:
            with self.subTest(download=kind):
                self.assertEqual(self.download(kind, name), expected)
        with self.subTest(download="png"):
            with Image.open(io.BytesIO(self.download("png", "charart.png"))) as picture:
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
                page = self.download("html", "charart.html")
                self.assertEqual(page, cli("--format", "html", *coloured))
                self.assertIn(b"<span style=", page)
                self.assertEqual(self.download("svg", "charart.svg"), cli("--format", "svg", *coloured))
                # The PNG's pieces take the html's colours, on the paper.
                pieces = ArtColours(page).rows[:-1]
                on = ImageColor.getrgb(paper or "white")
                with Image.open(io.BytesIO(self.download("png", "charart.png"))) as picture:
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
            self.screenshot("web-phone.png")
        finally:
            d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_page_names_its_faces_and_licences(self):
        footer = self.driver.find_element(By.ID, "faces").text
        for words in ("AR PL UMing", "AR PL KaitiM GB", "WenQuanYi Zen Hei", "Arphic Public License", "GPL"):
            self.assertIn(words, footer)
        self.assertEqual(self.convert("F", "C", False, 0, "墨韵书坊"), "done", self.status())
        self.screenshot("web-desktop.png")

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
    ARGS, rest = parser.parse_known_args()
    ARGS.cli = os.path.abspath(ARGS.cli)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
