#!/usr/bin/python3
"""Photographs people recognise, through the real program: grey
photographs are dithered, drawings stay clean, --ink picture keeps a flat
picture's colours, the tone adjustments, and braille art (--dots).

    photos.py CHARART_CLI [unittest arguments]
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageDraw, ImageFont, ImageOps

import tone_pictures
from chromium import MEASURE, output_of_page
from tone_pictures import art_grid, dots_grid, photo_grid, tone_error

CLI = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "charart-cli"
ENV = dict(os.environ, LC_ALL="C.UTF-8")
BRAILLE = re.compile("^[\u2800-\u28ff]*$")


def run(*arguments, check=True, env=ENV):
    result = subprocess.run([CLI, *arguments], capture_output=True, env=env, timeout=120)
    if check and result.returncode != 0:
        raise AssertionError("charart-cli %s: %s" % (" ".join(arguments), result.stderr.decode()))
    return result


def fitted_height(picture, width):
    """The rows of a picture scaled to `width`, rounded as charart rounds."""
    return max(1, int(picture.height * width / picture.width + 0.5))


def text_screenshot(background, ink):
    """A screenshot of a few lines of antialiased text, as a chat shares it."""
    picture = Image.new("RGB", (400, 200), background)
    draw = ImageDraw.Draw(picture)
    face = ImageFont.load_default()
    for i in range(10):
        draw.text((5, 5 + 18 * i), "The quick brown fox jumps over the lazy dog %d" % i, fill=ink, font=face)
    return picture


def near(hex_colour):
    """Which of the halves' two colours, red (220, 30, 30) or blue (30, 40,
    200), a colour is within 8 levels a channel of; None for neither."""
    rgb = tuple(int(hex_colour[i:i + 2], 16) for i in (0, 2, 4))
    for name, colour in (("red", (220, 30, 30)), ("blue", (30, 40, 200))):
        if all(abs(a - b) <= 8 for a, b in zip(rgb, colour)):
            return name
    return None


class Photos(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.pictures = {}

        def save(name, picture, **options):
            path = os.path.join(cls.folder.name, name)
            picture.save(path, **options)
            cls.pictures[name] = path

        makers = dict(tone_pictures.PHOTOGRAPHS, **tone_pictures.MORE_PHOTOGRAPHS)
        for name, make in makers.items():
            save(name + ".png", make())
        grey = tone_pictures.grey_portrait()
        save("grey-portrait-rgb.png", grey.convert("RGB"))
        save("grey-landscape.jpg", tone_pictures.landscape().convert("L"), quality=85)
        save("logo.png", tone_pictures.logo())
        save("grey-logo.jpg", tone_pictures.logo().resize((480, 360), Image.NEAREST).convert("L"), quality=40)
        save("text.jpg", text_screenshot((255, 255, 255), (30, 30, 30)), quality=40)
        save("dark-text.jpg", text_screenshot((30, 30, 40), (200, 200, 180)), quality=60)
        # An x-ray: a grey photograph on a ground of pure black.
        xray = Image.new("L", (300, 300), 0)
        xray.paste(tone_pictures.landscape().convert("L").resize((120, 100)), (90, 100))
        save("xray.png", xray)
        halves = Image.new("RGB", (120, 60), (220, 30, 30))
        ImageDraw.Draw(halves).rectangle([60, 0, 119, 59], fill=(30, 40, 200))
        save("halves.png", halves)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def path(self, name):
        return self.pictures[name]

    def error(self, name, *options):
        art = art_grid(run("--fit", *options, "-b", self.path(name), "").stdout.decode())
        picture = Image.open(self.path(name))
        height = fitted_height(picture, len(art[0]))
        return tone_error(art[:height], photo_grid(picture, len(art[0]), height))

    # Grey photographs, one channel or three, are dithered like colour
    # ones; drawings and screenshots of text, grey or not, are cut.
    def test_grey_photographs_are_photographs(self):
        for name, flat in (("grey-portrait.png", False), ("grey-portrait-rgb.png", False),
                           ("grey-landscape.jpg", False), ("night-street.png", False), ("circuit.png", False),
                           ("xray.png", False),
                           ("logo.png", True), ("grey-logo.jpg", True), ("text.jpg", True), ("dark-text.jpg", True)):
            with self.subTest(picture=name):
                by_default = run("--fit", "-w", "80", "-b", self.path(name), "").stdout
                cut = run("--fit", "-w", "80", "--dither", "none", "-b", self.path(name), "").stdout
                self.assertEqual(by_default == cut, flat)

    # The goal is 0.05; the limit keeps a margin under it.
    def test_tone_follows_grey_and_dark_photographs(self):
        for name in ("grey-portrait.png", "grey-landscape.jpg", "night-street.png", "circuit.png"):
            for width in ("40", "80"):
                with self.subTest(picture=name, width=width):
                    self.assertLessEqual(self.error(name, "-w", width), 0.042)

    def test_one_channel_and_its_rgb_copy_make_the_same_art(self):
        for options in ([], ["--dots"], ["--ink", "picture", "--format", "html"], ["-w", "30", "--dots"]):
            with self.subTest(options=options):
                one = run("--fit", "-w", "60", *options, "-b", self.path("grey-portrait.png"), "").stdout
                three = run("--fit", "-w", "60", *options, "-b", self.path("grey-portrait-rgb.png"), "").stdout
                self.assertEqual(one, three)

    # Red against blue, no white: with --ink picture every piece is ink in
    # its own colour, where a cut would make one half paper.
    def test_a_flat_picture_keeps_all_its_colours(self):
        svg = run("--fit", "-w", "60", "--format", "svg", "--ink", "picture", "-b", self.path("halves.png"),
                  "").stdout.decode()
        fills = re.findall(r'<rect x="\d+" y="\d+" width="(\d+)" height="1" fill="#([0-9a-f]{6})"', svg)
        # Scaling blends the pieces where the halves meet.
        self.assertEqual({near(colour) for _, colour in fills}, {"red", "blue"})
        self.assertEqual(sum(int(width) for width, _ in fills), 30 * 15)
        # Plain text keeps the cut, which needs no colours.
        text = run("--fit", "-w", "60", "-b", self.path("halves.png"), "").stdout.decode()
        self.assertIn("\u3000", text)

    # A logo's white ground is paper, its navy, yellow and black ink; with
    # a paper of the picture's own red, the red is paper instead.
    def test_paper_is_only_near_the_papers_colour(self):
        logo = Image.open(self.path("logo.png"))
        svg = run("--fit", "-w", "0", "--format", "svg", "--ink", "picture", "-b", self.path("logo.png"),
                  "").stdout.decode()
        inked = sum(int(w) for w in re.findall(r'width="(\d+)" height="1"', svg))
        self.assertEqual(inked, sum(1 for p in logo.getdata() if p != (255, 255, 255)))
        red = run("--fit", "-w", "60", "--format", "svg", "--ink", "picture", "--paper", "#dc1e1e", "-b",
                  self.path("halves.png"), "").stdout.decode()
        self.assertEqual(set(re.findall(r'<rect x="\d+" [^>]*fill="(#[0-9a-f]{6})"/>', red)), {"#1e28c8"})

    # --levels auto stretches the tones as Pillow's autocontrast does with
    # 0.5 % cut off at each end; the art then follows the stretched photo.
    def test_levels_auto_stretches_the_tones(self):
        path = self.path("night-street.png")
        stretched = ImageOps.autocontrast(Image.open(path).convert("L"), cutoff=0.5)
        art = art_grid(run("--fit", "-w", "80", "--levels", "auto", "-b", path, "").stdout.decode())
        height = fitted_height(stretched, len(art[0]))
        self.assertLessEqual(tone_error(art[:height], photo_grid(stretched, len(art[0]), height)), 0.045)
        plain = art_grid(run("--fit", "-w", "80", "-b", path, "").stdout.decode())
        self.assertGreater(sum(map(sum, art)), 1.5 * sum(map(sum, plain)))

    def test_brightness_contrast_and_gamma(self):
        path = self.path("portrait.png")

        def paper(*options):
            art = art_grid(run("--fit", "-w", "80", *options, "-b", path, "").stdout.decode())
            return sum(map(sum, art)) / (len(art) * len(art[0]))

        plain = paper()
        self.assertEqual(paper("--brightness", "100"), 1.0)
        self.assertEqual(paper("--brightness", "-100"), 0.0)
        self.assertAlmostEqual(paper("--contrast", "-100"), 0.5, delta=0.02)
        self.assertGreater(paper("--brightness", "20"), plain + 0.1)
        self.assertGreater(paper("--gamma", "2"), plain + 0.1)
        self.assertLess(paper("--gamma", "0.5"), plain - 0.1)
        self.assertEqual(paper("--gamma", "1", "--levels", "none"), plain)

    def test_wrong_adjustments_fail_in_one_line(self):
        picture = self.path("portrait.png")
        for options, message in (
            (["--brightness", "101"], "invalid --brightness '101': use a whole number from -100 to 100"),
            (["--contrast", "x"], "invalid --contrast 'x': use a whole number from -100 to 100"),
            (["--gamma", "0"], "invalid --gamma '0': use a number from 0.1 to 10"),
            (["--gamma", "-1"], "invalid --gamma '-1': use a number from 0.1 to 10"),
            (["--levels", "max"], "invalid --levels 'max': use auto or none"),
        ):
            with self.subTest(options=options):
                result = run("--fit", *options, "-b", picture, "", check=False)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.decode().splitlines()[0], "charart-cli: " + message)
        result = run("--gamma", "2", "x", check=False)
        self.assertEqual(result.returncode, 2)
        self.assertIn("--gamma needs a picture", result.stderr.decode())
        for options in (["--fg", "#"], ["--ramp", "■,　"]):
            with self.subTest(options=options):
                result = run("--dots", *options, "x", check=False)
                self.assertEqual(result.returncode, 2)
                self.assertIn("--dots does not go with", result.stderr.decode())

    # Braille art follows the photograph's detail: its dots against the
    # photo on the same grid, both blurred by 1.5 dots, within 0.03 (here
    # with a margin), where ■ art at as many characters stays near 0.05.
    def test_dots_follow_the_photographs_detail(self):
        for name in ("portrait.png", "landscape.png", "still-life.png", "night-street.png", "grey-portrait.png",
                     "circuit.png"):
            for width in (30, 40):
                with self.subTest(picture=name, width=width):
                    text = run("--fit", "--dots", "-w", str(width), "-b", self.path(name), "").stdout.decode()
                    lines = text.splitlines()
                    self.assertTrue(all(BRAILLE.match(line) and len(line) == width for line in lines))
                    grid = dots_grid(text)
                    picture = Image.open(self.path(name))
                    height = fitted_height(picture, 2 * width)
                    self.assertEqual(len(lines), (height + 3) // 4)
                    photo = photo_grid(picture, 2 * width, height)
                    self.assertLessEqual(tone_error(grid[:height], photo, 1.5), 0.024)

    def test_dots_fill_a_phones_bubble(self):
        text = run("--fit", "--dots", "--chat", "phone", "-b", self.path("portrait.png"), "").stdout.decode()
        self.assertEqual({len(line) for line in text.splitlines()}, {21})
        text = run("--dots", "--chat", "16", "你好").stdout.decode()
        self.assertLessEqual(max(len(line) for line in text.splitlines()), 16)

    # A text's dots are its pieces, eight to a character.
    def test_dots_of_a_text_are_its_pieces(self):
        for options in (["-H"], ["-s", "D"], []):
            with self.subTest(options=options):
                dots = dots_grid(run("--dots", "-w", "40", *options, "你好").stdout.decode())
                pieces = art_grid(run("--fg", "#", "--bg", ".", "-w", "80", *options, "你好").stdout.decode(),
                                  "#", ".")
                width = len(pieces[0])
                self.assertEqual([row[:width] for row in dots[:len(pieces)]], pieces)
                self.assertTrue(all(v == 1.0 for row in dots[len(pieces):] for v in row))
                self.assertTrue(all(v == 1.0 for row in dots for v in row[width:]))

    # --ink picture colours each character with its raised dots' mean.
    def test_dots_in_the_pictures_colours(self):
        path = self.path("halves.png")
        common = ["--fit", "--dots", "-w", "30", "--ink", "picture", "-b", path, ""]
        html = run(*common, "--format", "html").stdout.decode()
        self.assertEqual({near(c) for c in re.findall(r'<span style="color:#([0-9a-f]{6})">', html)}, {"red", "blue"})
        rows = re.sub(r"<[^>]+>", "", html.split('<pre class="charart">')[1].split("</pre>")[0]).splitlines()
        self.assertEqual({len(row) for row in rows}, {30})
        # 30 rows of dots: the last row of characters holds two of them.
        self.assertEqual(set("".join(rows[:-1])), {"\u28ff"})
        self.assertEqual(set(rows[-1]), {"\u281b"})
        ansi = run(*common, "--format", "ansi", "--color=always", env=dict(ENV, COLORTERM="truecolor")).stdout.decode()
        self.assertIn("\x1b[38;2;220;30;30m\u28ff", ansi)
        self.assertIn("\x1b[38;2;30;40;200m\u28ff", ansi)
        svg = run(*common, "--format", "svg").stdout.decode()
        self.assertIn('viewBox="0 0 60 32"', svg)
        circles = re.findall(r'<circle cx="([\d.]+)" cy="[\d.]+" r="0.4" fill="#([0-9a-f]{6})"/>', svg)
        self.assertEqual(len(circles), 60 * 30)
        self.assertTrue(all((float(x) < 30) == (near(colour) == "red") for x, colour in circles))

    # In Chromium every row of braille art is as wide, every character one
    # advance, in the face the page falls back on for braille.
    def test_dots_line_up_in_chromium(self):
        page = run("--fit", "--dots", "-w", "40", "--format", "html", "-b", self.path("portrait.png"),
                   "").stdout.decode()
        path = os.path.join(self.folder.name, "dots.html")
        with open(path, "w", encoding="utf-8") as out:
            out.write(page.replace("</body>", MEASURE + "</body>"))
        measured, errors = output_of_page(self.folder.name, path, "measured")
        self.assertIsNotNone(measured, errors)
        rows = measured["rows"]
        self.assertGreater(min(rows), 0)
        self.assertLessEqual(max(rows) - min(rows), 0.5, rows)
        advances = [a for each in measured["advances"].values() for a in each]
        self.assertLessEqual(max(advances) - min(advances), 0.1)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[2:])
