#!/usr/bin/python3
"""Each output format of charart-cli read the way its reader reads it: the SVG
drawn into a mask and set against the --image PNG of the same run, the HTML
parsed and opened in headless Chromium, the ANSI art stripped of its escapes.

    output_formats.py CHARART_CLI [unittest arguments]
"""

import html
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from PIL import Image

from chromium import MEASURE, output_of_page

CLI = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "charart-cli"
SVG = "{http://www.w3.org/2000/svg}"

# Texts, sizes, layouts and an optional bitmap: each draws a different mask.
CASES = [
    (["墨韵书坊"], None),
    (["-s", "C", "Hi, 世界!"], None),
    (["-s", "D", "-f", "H", "山水"], None),
    (["-s", "B", "墨韵书坊"], "back.bmp"),
    (["-H", "你好\n世界"], None),
    # Two pieces of two columns each across 80 columns: two cells a block row.
    (["-w", "80", "春眠不觉晓\n处处闻啼鸟\n夜来风雨声"], None),
]

# Texts a title cannot hold as they are (control characters, NUL from
# standard input, non-characters, line breaks, a text far longer than any
# title), the arguments or standard input that give them, and the title
# that results.
TITLES = [
    (["墨\x1b[31m"], b"", "墨[31m"),
    (["\x01a\x7f\u0085b"], b"", "ab"),
    ([], "墨\0韵".encode(), "墨韵"),
    (["墨\ufffe\ufdd0\U0010ffff韵"], b"", "墨韵"),
    ([], "春眠\r\n处处 <&>\n".encode(), "春眠 处处 <&>"),
    ([], ("墨" * 1000).encode(), "墨" * 80 + "…"),
]


class Folder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="charart-formats-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        # A bitmap with grey areas and a hole in the middle: its non-white
        # pixels are ink too, and the surface ends inside the strip.
        back = Image.new("RGB", (30, 70), "white")
        back.paste((128, 128, 128), (0, 0, 30, 9))
        back.paste((250, 250, 250), (20, 30, 30, 60))
        back.save(os.path.join(self.dir, "back.bmp"))

    def run_cli(self, arguments, stdin=b"", status=0):
        result = subprocess.run([CLI] + arguments, cwd=self.dir, capture_output=True, input=stdin,
                                env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=60)
        self.assertEqual(result.returncode, status, result.stderr.decode())
        return result.stdout

    def case_arguments(self, arguments, bitmap):
        return arguments + (["-b", bitmap] if bitmap else [])

    def ink_mask(self, arguments, bitmap):
        """The text format's rows, with the default strings and so the same
        grid, as '#' for ink and '.' for blank: the reference mask."""
        text = self.run_cli(self.case_arguments(arguments, bitmap)).decode()
        return text.replace("■", "#").replace("\u3000", ".").splitlines()


class SvgTest(Folder):
    def test_rects_give_the_saved_drawing(self):
        for arguments, bitmap in CASES:
            with self.subTest(arguments=arguments, bitmap=bitmap):
                svg = self.run_cli(["--format", "svg", "--image", "drawing.png"]
                                   + self.case_arguments(arguments, bitmap))
                root = ElementTree.fromstring(svg)
                width, height = (int(v) for v in root.get("viewBox").split()[2:])
                self.assertEqual(root.get("shape-rendering"), "crispEdges")
                background = root.find(SVG + "rect")
                self.assertEqual((background.get("width"), background.get("height"), background.get("fill")),
                                 (str(width), str(height), "#fff"))
                mask = [[False] * width for _ in range(height)]
                group = root.find(SVG + "g")
                self.assertEqual(group.get("fill"), "#000")
                for rect in group.iter(SVG + "rect"):
                    x, y, w, h = (int(rect.get(k)) for k in ("x", "y", "width", "height"))
                    self.assertEqual(h, 1)
                    for column in range(x, x + w):
                        self.assertFalse(mask[y][column], "rects overlap")
                        mask[y][column] = True

                # Pixels outside the saved surface count as ink.
                picture = Image.open(os.path.join(self.dir, "drawing.png")).convert("RGB")
                expected = [[not (x < picture.width and y < picture.height)
                             or picture.getpixel((x, y)) != (255, 255, 255)
                             for x in range(width)] for y in range(height)]
                self.assertEqual(mask, expected)
                self.assertEqual(["".join("#" if ink else "." for ink in row) for row in mask],
                                 self.ink_mask(arguments, bitmap))

    def test_scale_enlarges_the_picture_and_keeps_its_drawing(self):
        plain = ElementTree.fromstring(self.run_cli(["--format", "svg", "墨"]))
        for scale in (1, 3):
            with self.subTest(scale=scale):
                scaled = ElementTree.fromstring(self.run_cli(["--format", "svg", "--scale", str(scale), "墨"]))
                width, height = (int(v) for v in scaled.get("viewBox").split()[2:])
                self.assertEqual((scaled.get("width"), scaled.get("height")), (str(scale * width), str(scale * height)))
                self.assertEqual(scaled.get("viewBox"), plain.get("viewBox"))
                self.assertEqual([r.attrib for r in scaled.iter(SVG + "rect")], [r.attrib for r in plain.iter(SVG + "rect")])

    def test_the_title_keeps_the_file_well_formed(self):
        for arguments, stdin, title in TITLES:
            with self.subTest(arguments=arguments, stdin=stdin[:20]):
                svg = self.run_cli(["--format", "svg", "-w", "0"] + arguments, stdin)
                # expat refuses what XML 1.0 forbids.
                root = ElementTree.fromstring(svg)
                self.assertEqual(root.find(SVG + "title").text, title)

    def test_an_empty_text_is_refused(self):
        # An SVG of no pixels opens in no viewer.
        for arguments, stdin in [([""], b""), ([], b"\n\r\n")]:
            with self.subTest(arguments=arguments, stdin=stdin):
                self.assertEqual(self.run_cli(["--format", "svg"] + arguments, stdin, status=1), b"")


class PreText(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.inside = False
        self.in_title = False
        self.text = ""
        self.title = ""
        self.lang = None

    def handle_starttag(self, tag, attrs):
        if tag == "html":
            self.lang = dict(attrs).get("lang")
        self.inside = self.inside or tag == "pre"
        self.in_title = tag == "title"

    def handle_endtag(self, tag):
        self.inside = self.inside and tag != "pre"
        self.in_title = False

    def handle_data(self, data):
        if self.inside:
            self.text += data
        if self.in_title:
            self.title += data




class HtmlTest(Folder):
    def test_pre_holds_the_text_rows(self):
        for ink, blank in [("<b>&\"", "&amp;'"), ("■", "\u3000")]:
            with self.subTest(ink=ink, blank=blank):
                arguments = ["--fg", ink, "--bg", blank, "墨韵"]
                page = self.run_cli(["--format", "html"] + arguments).decode()
                parser = PreText()
                parser.feed(page)
                self.assertEqual(parser.lang, "zh-CN")
                self.assertIn('<meta charset="utf-8">', page)
                self.assertEqual(parser.text, self.run_cli(arguments).decode())

    def test_the_title_is_the_text_on_one_line_without_controls(self):
        for arguments, stdin, title in TITLES:
            with self.subTest(arguments=arguments, stdin=stdin[:20]):
                page = self.run_cli(["--format", "html", "-w", "0"] + arguments, stdin).decode()
                self.assertIsNone(re.search("[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f\ufffe\uffff]", page))
                parser = PreText()
                parser.feed(page)
                self.assertEqual(parser.title, title)

    def test_rows_line_up_in_chromium(self):
        for arguments in [["墨韵书坊"], ["-s", "D", "--fg", "##", "--bg", "  ", "山"]]:
            with self.subTest(arguments=arguments):
                page = self.run_cli(["--format", "html"] + arguments).decode()
                path = os.path.join(self.dir, "measure.html")
                with open(path, "w", encoding="utf-8") as out:
                    out.write(page.replace("</body>", MEASURE + "</body>"))
                measured = self.measure_in_chromium(path)
                rows = measured["rows"]
                self.assertEqual(len(rows), len(self.ink_mask(arguments, None)))
                self.assertGreater(min(rows), 0)
                self.assertLessEqual(max(rows) - min(rows), 0.5, rows)
                # Every piece of the art has one advance, whichever string it is.
                pieces = [advance for advances in measured["advances"].values() for advance in advances]
                self.assertLessEqual(max(pieces) - min(pieces), 0.5, measured["advances"].keys())

    def measure_in_chromium(self, path):
        measured, errors = output_of_page(self.dir, path, "measured")
        self.assertIsNotNone(measured, errors)
        return measured


ESCAPE = re.compile(r"\x1b\[([0-9;]*)m")


class AnsiTest(Folder):
    def test_spaces_line_up_and_reverse_runs_are_the_ink(self):
        for arguments, bitmap in CASES:
            with self.subTest(arguments=arguments, bitmap=bitmap):
                art = self.run_cli(["--format", "ansi"] + self.case_arguments(arguments, bitmap)).decode()
                expected = self.ink_mask(arguments, bitmap)
                rows = art.split("\n")
                self.assertEqual(rows.pop(), "")
                self.assertEqual(len(rows), len(expected))
                for row, mask in zip(rows, expected):
                    self.assertEqual(ESCAPE.sub("", row), "  " * len(mask))
                    self.assertTrue(row.endswith("\x1b[0m"), repr(row))
                    # Walk the row: each piece is ink when reverse video is on.
                    seen, reverse = "", False
                    for part in re.split(r"(\x1b\[[0-9;]*m)", row):
                        code = ESCAPE.fullmatch(part)
                        if code:
                            reverse = code.group(1) == "7"
                        else:
                            seen += ("#" if reverse else ".") * (len(part) // 2)
                    self.assertEqual(seen, mask)
                    self.assertNotIn("\x1b[27m\x1b[7m", row)  # one run, not two


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
