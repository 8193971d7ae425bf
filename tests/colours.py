#!/usr/bin/python3
"""The ink and paper colours of charart-cli as their readers show them: the
ANSI art read escape by escape, in a pipe and through a pseudo-terminal; the
SVG drawn by rsvg-convert; the HTML parsed and styled by headless Chromium.

    colours.py CHARART_CLI [unittest arguments]
"""

import html.parser
import math
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from PIL import Image

from chromium import output_of_page

CLI = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "charart-cli"
SVG = "{http://www.w3.org/2000/svg}"
RED, BLUE, WHITE, BLACK = (255, 0, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)


def half_up(value):
    return math.floor(value + 0.5)


def gradient(stops, t):
    """The colour a share t of the way along evenly spaced stops."""
    scaled = t * (len(stops) - 1)
    first = min(int(scaled), len(stops) - 2)
    part = scaled - first
    return tuple(half_up(a + (b - a) * part) for a, b in zip(stops[first], stops[first + 1]))


def share(at, count):
    return at / (count - 1) if count > 1 else 0.0


def expected_colour(stops, direction, x, y, width, height):
    if len(stops) == 1:
        return stops[0]
    if direction == "vertical":
        return gradient(stops, share(y, height))
    if direction == "diagonal":
        return gradient(stops, share(x + y, width + height - 1))
    return gradient(stops, share(x, width))


def palette_colour(index):
    """The RGB of a 256-colour palette entry past the first sixteen."""
    if index >= 232:
        grey = 8 + 10 * (index - 232)
        return (grey, grey, grey)
    levels = (0, 95, 135, 175, 215, 255)
    index -= 16
    return (levels[index // 36], levels[index // 6 % 6], levels[index % 6])


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


ESCAPE = re.compile(r"(\x1b\[[0-9;]*m)")


def ansi_pieces(row):
    """Each piece of an ANSI row (two spaces) with the background it has:
    an RGB tuple, 'reverse', or None for the terminal's own."""
    pieces, background = [], None
    for part in ESCAPE.split(row):
        code = ESCAPE.fullmatch(part)
        if code:
            numbers = [int(n) for n in part[2:-1].split(";") if n]
            if numbers[:2] == [48, 2]:
                background = tuple(numbers[2:5])
            elif numbers[:2] == [48, 5]:
                background = palette_colour(numbers[2])
            elif numbers in ([49], [0], [27]):
                background = None
            elif numbers == [7]:
                background = "reverse"
        else:
            assert len(part) % 2 == 0, repr(row)
            pieces += [background] * (len(part) // 2)
    return pieces


class Folder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="charart-colours-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        # A picture in two colours with a white band: ink takes the
        # picture's colours, and the band is paper.
        picture = Image.new("RGB", (18, 80), (200, 30, 40))
        picture.paste((20, 120, 60), (0, 40, 18, 80))
        picture.paste(WHITE, (0, 30, 18, 34))
        picture.save(os.path.join(self.dir, "back.bmp"))

    def run_cli(self, arguments, status=0, **environment):
        env = dict(os.environ, LC_ALL="C.UTF-8")
        for name in ("NO_COLOR", "COLORTERM"):
            env.pop(name, None)
        env.update(environment)
        result = subprocess.run([CLI] + arguments, cwd=self.dir, capture_output=True, env=env, timeout=60)
        self.assertEqual(result.returncode, status, result.stderr.decode())
        return result.stdout.decode()

    def mask(self, arguments):
        """The text format's rows as lists of booleans, ink True."""
        text = self.run_cli(["--fg", "#", "--bg", "."] + arguments)
        return [[c == "#" for c in row] for row in text.splitlines()]


# Ink colours as given, the gradient's direction, and the stops they make.
GRADIENTS = [
    (["--ink", "red"], None, [RED]),
    (["--ink", "#00F"], None, [BLUE]),
    (["--ink", "Red,blue"], "horizontal", [RED, BLUE]),
    (["--ink", "red,#00ff00,blue"], "vertical", [RED, (0, 255, 0), BLUE]),
    (["--ink", "rainbow"], "diagonal",
     [(255, 0, 0), (255, 127, 0), (255, 255, 0), (0, 255, 0), (0, 0, 255), (75, 0, 130), (148, 0, 211)]),
]
TEXT = ["-s", "B", "墨韵"]


def gradient_cases():
    """Each case's arguments, --gradient included, its direction and stops."""
    for arguments, direction, stops in GRADIENTS:
        yield arguments + (["--gradient", direction] if direction else []), direction, stops


class AnsiTest(Folder):
    def check_colours(self, arguments, stops, direction, true_colour):
        environment = {"COLORTERM": "truecolor"} if true_colour else {}
        rows = self.run_cli(["--format", "ansi", "--color=always", "--paper", "white"] + arguments + TEXT,
                            **environment).split("\n")
        self.assertEqual(rows.pop(), "")
        mask = self.mask(TEXT)
        self.assertEqual(len(rows), len(mask))
        height, width = len(mask), len(mask[0])
        for y, (row, ink) in enumerate(zip(rows, mask)):
            pieces = ansi_pieces(row)
            self.assertEqual(len(pieces), width)
            for x, piece in enumerate(pieces):
                if not ink[x]:
                    self.assertEqual(piece, WHITE)
                    continue
                wanted = expected_colour(stops, direction, x, y, width, height)
                if true_colour:
                    self.assertEqual(piece, wanted, (x, y))
                else:
                    # The palette's nearest: within half a step of the cube.
                    self.assertLessEqual(max(abs(a - b) for a, b in zip(piece, wanted)), 48, (x, y, wanted))

    def test_ink_takes_its_colours_in_24_bits_and_in_the_palette(self):
        for arguments, direction, stops in gradient_cases():
            for true_colour in (True, False):
                with self.subTest(arguments=arguments, true_colour=true_colour):
                    self.check_colours(arguments, stops, direction, true_colour)

    def test_a_gradient_runs_from_the_first_colour_to_the_last(self):
        rows = self.run_cli(["--format", "ansi", "--color", "--ink", "red,blue", "-w", "0", "--fg", "#",
                             "-H", "一"], COLORTERM="24bit").split("\n")[:-1]
        # 一 is one stroke across its cell: its row has the leftmost and
        # rightmost ink.
        row = max((ansi_pieces(r) for r in rows), key=lambda p: sum(c is not None for c in p))
        inked = [c for c in row if c is not None]
        self.assertGreater(inked[0][0], 200)
        self.assertGreater(inked[-1][2], 200)
        self.assertEqual([c[0] for c in inked], sorted((c[0] for c in inked), reverse=True))

    def test_without_colour_the_art_is_reverse_video_as_before(self):
        plain = self.run_cli(["--format", "ansi"] + TEXT)
        self.assertIn("\x1b[7m", plain)
        for arguments, environment in [
            (["--color=never"], {}),
            (["--colour=auto"], {}),  # not a terminal
            ([], {"NO_COLOR": "1"}),
            (["--color=auto"], {"NO_COLOR": "yes"}),
        ]:
            with self.subTest(arguments=arguments, environment=environment):
                self.assertEqual(self.run_cli(["--format", "ansi", "--ink", "red"] + arguments + TEXT, **environment),
                                 plain)
        # An explicit --color=always outweighs NO_COLOR.
        coloured = self.run_cli(["--format", "ansi", "--ink", "red", "--color=always"] + TEXT, NO_COLOR="1")
        self.assertIn("\x1b[48;5;196m", coloured)

    def test_text_stays_plain_with_a_word_on_standard_error(self):
        env = dict(os.environ, LC_ALL="C.UTF-8")
        for arguments in (["--ink", "red"], ["--paper", "navy", "--format", "text"]):
            with self.subTest(arguments=arguments):
                result = subprocess.run([CLI] + arguments + TEXT, cwd=self.dir, capture_output=True, env=env,
                                        timeout=60)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout.decode(), self.run_cli(TEXT))
                self.assertEqual(result.stderr.decode().count("\n"), 1)
                self.assertIn("text stays plain", result.stderr.decode())

    def test_a_terminal_gets_coloured_ansi_unless_the_environment_refuses_colour(self):
        # environment, escapes in the art, colours among them, the warning's reason
        cases = [
            ({}, True, True, None),
            # As the manual page says: ansi in reverse video.
            ({"NO_COLOR": "1"}, True, False, "NO_COLOR is set"),
            # A dumb terminal shows escapes as they are: none are written.
            ({"TERM": "dumb"}, False, False, "TERM is dumb"),
            ({"NO_COLOR": "1", "TERM": "dumb"}, False, False, "NO_COLOR is set"),
        ]
        for environment, escapes, coloured, reason in cases:
            with self.subTest(environment=environment):
                out = self.run_in_terminal(["--ink", "red"] + TEXT, environment)
                self.assertEqual("\x1b[48;5;196m" in out, coloured, out[:200])
                self.assertEqual("\x1b[" in out, escapes, out[:200])
                self.assertEqual("\x1b[7m" in out, escapes and not coloured, out[:200])
                if reason:
                    self.assertIn("charart-cli: warning: " + reason + ", so --ink and --paper are off", out)
                else:
                    self.assertNotIn("warning", out)

    def run_in_terminal(self, arguments, environment):
        env = dict(os.environ, LC_ALL="C.UTF-8", COLUMNS="400", TERM="xterm-256color")
        for name in ("NO_COLOR", "COLORTERM"):
            env.pop(name, None)
        env.update(environment)
        main, terminal = pty.openpty()
        child = subprocess.Popen([CLI] + arguments, cwd=self.dir, stdin=subprocess.DEVNULL, stdout=terminal,
                                 stderr=terminal, env=env)
        os.close(terminal)
        out = b""
        while True:
            try:
                chunk = os.read(main, 65536)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
        os.close(main)
        self.assertEqual(child.wait(timeout=60), 0, out[-500:])
        return out.decode()

    def test_picture_ink_without_a_picture_is_a_usage_error(self):
        self.run_cli(["--ink", "picture", "墨"], status=2)
        for option in (["--ink", "redd"], ["--ink", "red,"], ["--paper", "#12345"], ["--gradient", "up"],
                       ["--color=sometimes"]):
            with self.subTest(option=option):
                self.run_cli(option + ["墨"], status=2)

    def test_keywords_take_any_case_and_a_refused_value_is_quoted_whole(self):
        env = dict(os.environ, LC_ALL="C.UTF-8")
        env.pop("NO_COLOR", None)
        for accepted, same_as in [
            (["--ink", "Rainbow"], ["--ink", "rainbow"]),
            (["--ink", "RED,Navy", "--gradient", "Vertical"], ["--ink", "red,navy", "--gradient", "vertical"]),
            (["-b", "back.bmp", "--ink", "PICTURE"], ["-b", "back.bmp", "--ink", "picture"]),
        ]:
            with self.subTest(option=accepted):
                self.assertEqual(self.run_cli(["--format", "html"] + accepted + TEXT),
                                 self.run_cli(["--format", "html"] + same_as + TEXT))
        for option, quoted in [(["--ink", "rgb(1,2,3)"], "'rgb(1,2,3)'"), (["--ink", "red,,blue"], "'red,,blue'")]:
            with self.subTest(option=option):
                result = subprocess.run([CLI] + option + TEXT, cwd=self.dir, capture_output=True, env=env, timeout=60)
                self.assertEqual(result.returncode, 2)
                self.assertTrue(result.stderr.decode().startswith("charart-cli: invalid --ink colour " + quoted + ": "),
                                result.stderr.decode())


class SvgTest(Folder):
    def render(self, svg):
        path = os.path.join(self.dir, "art.svg")
        with open(path, "w", encoding="utf-8") as out:
            out.write(svg)
        png = os.path.join(self.dir, "art.png")
        subprocess.run(["rsvg-convert", "-o", png, path], check=True, timeout=60)
        return Image.open(png).convert("RGB")

    def test_rsvg_draws_the_ink_in_its_colours_on_the_paper(self):
        mask = self.mask(TEXT)
        height, width = len(mask), len(mask[0])
        for arguments, direction, stops in gradient_cases():
            with self.subTest(arguments=arguments):
                svg = self.run_cli(["--format", "svg", "--paper", "#fffff0"] + arguments + TEXT)
                drawn = self.render(svg)
                self.assertEqual(drawn.size, (width, height))
                for y in range(height):
                    for x in range(width):
                        pixel = drawn.getpixel((x, y))
                        if not mask[y][x]:
                            self.assertEqual(pixel, (255, 255, 240))
                            continue
                        wanted = expected_colour(stops, direction, x, y, width, height)
                        self.assertLessEqual(max(abs(a - b) for a, b in zip(pixel, wanted)), 3, (x, y))

    def test_picture_ink_takes_the_colour_under_each_piece(self):
        arguments = ["-b", "back.bmp", "-s", "A", "墨韵书坊"]
        svg = self.run_cli(["--format", "svg", "--ink", "picture", "--image", "drawing.png"] + arguments)
        drawing = Image.open(os.path.join(self.dir, "drawing.png")).convert("RGB")
        root = ElementTree.fromstring(svg)
        width, height = (int(v) for v in root.get("viewBox").split()[2:])
        seen = set()
        for rect in root.find(SVG + "g").iter(SVG + "rect"):
            x, y, w = (int(rect.get(k)) for k in ("x", "y", "width"))
            for column in range(x, x + w):
                inside = column < drawing.width and y < drawing.height
                under = drawing.getpixel((column, y)) if inside else BLACK
                self.assertEqual(rect.get("fill"), hex_colour(under), (column, y))
                seen.add(under)
        # The picture's two colours and the drawn text's black.
        self.assertTrue({(200, 30, 40), (20, 120, 60), BLACK} <= seen, seen)
        # Right of the text's boxes the picture shows through.
        drawn = self.render(svg)
        self.assertEqual(drawn.getpixel((17, 0)), (200, 30, 40))
        self.assertEqual(drawn.getpixel((17, 31)), WHITE)
        self.assertEqual(drawn.getpixel((17, 50)), (20, 120, 60))


class Spans(html.parser.HTMLParser):
    """Each ink piece of the page's <pre> with the colour its span gives."""

    def __init__(self, ink):
        super().__init__(convert_charrefs=True)
        self.ink = ink
        self.colour = None
        self.rows = [[]]
        self.inside = False

    def handle_starttag(self, tag, attrs):
        if tag == "pre":
            self.inside = True
        elif tag == "span":
            style = dict(attrs)["style"]
            self.colour = tuple(int(style[i:i + 2], 16) for i in (7, 9, 11))

    def handle_endtag(self, tag):
        if tag == "span":
            self.colour = None
        elif tag == "pre":
            self.inside = False

    def handle_data(self, data):
        if not self.inside:
            return
        for c in data:
            if c == "\n":
                self.rows.append([])
            else:
                self.rows[-1].append(self.colour if c == self.ink else "blank")


# Every span's colour as Chromium computes it, and the pre's background.
STYLES = """
<script>
const out = document.createElement("output");
out.id = "styles";
out.textContent = JSON.stringify({
  spans: [...document.querySelectorAll("pre span")].map(s => getComputedStyle(s).color),
  paper: getComputedStyle(document.querySelector("pre")).backgroundColor});
document.body.append(out);
</script>
"""


class HtmlTest(Folder):
    def test_ink_pieces_take_their_colours_in_runs(self):
        mask = self.mask(TEXT)
        height, width = len(mask), len(mask[0])
        for arguments, direction, stops in gradient_cases():
            with self.subTest(arguments=arguments):
                page = self.run_cli(["--format", "html", "--fg", "#", "--bg", "\u3000"] + arguments + TEXT)
                parser = Spans("#")
                parser.feed(page)
                rows = parser.rows[:-1]
                self.assertEqual(len(rows), height)
                for y, row in enumerate(rows):
                    for x, piece in enumerate(row):
                        wanted = expected_colour(stops, direction, x, y, width, height) if mask[y][x] else "blank"
                        self.assertEqual(piece, wanted, (x, y))
                if len(stops) == 1:
                    # One colour: a span a row that has ink, blanks inside it.
                    self.assertEqual(page.count("<span"), sum(any(row) for row in mask))

    def test_chromium_shows_the_colours_and_the_paper(self):
        page = self.run_cli(["--format", "html", "--ink", "red,blue", "--paper", "ivory"] + TEXT)
        path = os.path.join(self.dir, "styles.html")
        with open(path, "w", encoding="utf-8") as out:
            out.write(page.replace("</body>", STYLES + "</body>"))
        styles, errors = output_of_page(self.dir, path, "styles")
        self.assertIsNotNone(styles, errors)
        self.assertEqual(styles["paper"], "rgb(255, 255, 240)")
        colours = [tuple(int(n) for n in re.findall(r"\d+", c)) for c in styles["spans"]]
        self.assertGreater(len(colours), 2)
        # Every colour lies between red and blue, and both ends show.
        self.assertTrue(all(r + b in range(254, 257) and g == 0 for r, g, b in colours), colours)
        self.assertGreater(max(r for r, g, b in colours), 200)
        self.assertGreater(max(b for r, g, b in colours), 200)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
