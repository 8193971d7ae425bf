#!/usr/bin/python3
"""A picture's tones as charart-cli turns them into ink and paper: the art's
tone against the photograph's, a flat drawing left clean, --invert,
--outline and --ramp, all through the real program.

    tone.py CHARART_CLI [unittest arguments]
"""

import math
import os
import re
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageEnhance

import tone_pictures
from chromium import MEASURE, output_of_page
from tone_pictures import INK, PAPER, art_grid, photo_grid, tone_error

CLI = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "charart-cli"
ENV = dict(os.environ, LC_ALL="C.UTF-8")


def chat_columns(text):
    """Columns as a CJK chat font draws the strings used here: ASCII one,
    anything else two."""
    return sum(1 if ord(c) < 0x80 else 2 for c in text)


def ramp_grid(text, ramp):
    """The art's rows as tones, a piece its level's share from ink (0) to
    paper (1)."""
    grid = []
    for line in text.splitlines():
        row = []
        while line:
            level = next(k for k, s in enumerate(ramp) if line.startswith(s))
            row.append(level / (len(ramp) - 1))
            line = line[len(ramp[level]):]
        grid.append(row)
    return grid


def run(*arguments, check=True):
    result = subprocess.run([CLI, *arguments], capture_output=True, env=ENV, timeout=120)
    if check and result.returncode != 0:
        raise AssertionError("charart-cli %s: %s" % (" ".join(arguments), result.stderr.decode()))
    return result


class Tone(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.pictures = {}
        for name, make in list(tone_pictures.PHOTOGRAPHS.items()) + [("logo", tone_pictures.logo),
                                                                      ("disc", tone_pictures.disc)]:
            path = os.path.join(cls.folder.name, name + ".png")
            make().save(path)
            cls.pictures[name] = path
        # A photograph as a camera saves it, with JPEG's noise on top.
        jpeg = os.path.join(cls.folder.name, "portrait.jpg")
        Image.open(cls.pictures["portrait"]).save(jpeg, quality=85)
        cls.pictures["portrait.jpg"] = jpeg
        # A logo saved as a poor JPEG is still flat; a photograph of fog,
        # at a third of the contrast, is still a photograph.
        Image.open(cls.pictures["logo"]).resize((480, 360), Image.NEAREST).save(
            os.path.join(cls.folder.name, "logo.jpg"), quality=40)
        cls.pictures["logo.jpg"] = os.path.join(cls.folder.name, "logo.jpg")
        fog = ImageEnhance.Contrast(Image.open(cls.pictures["landscape"])).enhance(0.3)
        fog.save(os.path.join(cls.folder.name, "fog.jpg"), quality=90)
        cls.pictures["fog.jpg"] = os.path.join(cls.folder.name, "fog.jpg")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def art(self, picture, *options, ink=INK, paper=PAPER):
        out = run("--fit", *options, "-b", self.pictures[picture], "").stdout.decode()
        return art_grid(out, ink, paper)

    def error(self, picture, *options):
        art = self.art(picture, *options)
        photo = photo_grid(Image.open(self.pictures[picture]), len(art[0]), len(art))
        return tone_error(art, photo)

    # The goal is 0.05 at -w 80 (40 pieces of ■ and U+3000); the limits
    # keep a margin under it. Atkinson's dither drops a quarter of the
    # error by design, trading middle tones for clean lights and darks.
    def test_tone_follows_the_photograph(self):
        cases = [
            ([], 0.04),
            (["--dither", "floyd-steinberg"], 0.04),
            (["--dither", "atkinson"], 0.08),
            (["--dither", "ordered"], 0.05),
        ]
        for picture in ("portrait", "landscape", "still-life", "portrait.jpg"):
            for options, limit in cases:
                for width in ("80", "160"):
                    with self.subTest(picture=picture, options=options, width=width):
                        self.assertLessEqual(self.error(picture, "-w", width, *options), limit)

    # A plain threshold, even the best one for each photograph, loses the
    # tone; that is why the default dithers.
    def test_a_threshold_loses_what_dithering_keeps(self):
        for picture in ("portrait", "still-life"):
            with self.subTest(picture=picture):
                best = min(self.error(picture, "-w", "80", "--threshold", str(p)) for p in range(10, 100, 10))
                self.assertGreater(best, 2 * self.error(picture, "-w", "80"))

    # A flat drawing is cut, not dithered: the art is what a threshold
    # between its dark and light colours gives, and Otsu's threshold is one.
    def test_a_flat_drawing_is_a_plain_threshold(self):
        plain = run("--fit", "-w", "0", "--threshold", "50", "-b", self.pictures["logo"], "").stdout
        for options in ([], ["--threshold", "auto"], ["--dither", "none"]):
            with self.subTest(options=options):
                out = run("--fit", "-w", "0", *options, "-b", self.pictures["logo"], "").stdout
                self.assertEqual(out, plain)

    # With --fit alone, a flat picture is cut and a photograph dithered.
    def test_flat_pictures_are_told_from_photographs(self):
        for picture, flat in (("logo", True), ("logo.jpg", True), ("portrait", False), ("portrait.jpg", False),
                              ("fog.jpg", False)):
            with self.subTest(picture=picture):
                by_default = run("--fit", "-w", "80", "-b", self.pictures[picture], "").stdout
                cut = run("--fit", "-w", "80", "--dither", "none", "-b", self.pictures[picture], "").stdout
                self.assertEqual(by_default == cut, flat)

    def test_invert_swaps_ink_and_paper_exactly(self):
        for picture, options in (("portrait", []), ("portrait", ["--dither", "ordered"]), ("logo", []),
                                 ("disc", ["--outline"])):
            with self.subTest(picture=picture, options=options):
                plain = self.art(picture, "-w", "80", *options)
                inverted = self.art(picture, "-w", "80", "--invert", *options)
                self.assertEqual(inverted, [[1 - v for v in row] for row in plain])

    # The outline of a filled disc is a ring: thin, closed, empty inside.
    def test_the_outline_of_a_disc_is_a_ring(self):
        art = self.art("disc", "-w", "0", "--outline")
        size, radius = 100, 30
        self.assertEqual((len(art), len(art[0])), (size, size))
        centre = (size - 1) / 2
        ink = [(x, y) for y, row in enumerate(art) for x, v in enumerate(row) if v == 0]
        distances = [math.hypot(x - centre, y - centre) for x, y in ink]
        self.assertTrue(distances)
        self.assertGreaterEqual(min(distances), radius - 2)
        self.assertLessEqual(max(distances), radius + 2)
        # About one piece thick: a ring of circumference 2πr.
        self.assertLessEqual(len(ink), 2 * math.pi * radius * 1.6)
        for step in range(72):
            angle = step * math.pi / 36
            point = (centre + radius * math.cos(angle), centre + radius * math.sin(angle))
            self.assertTrue(any(math.hypot(x - point[0], y - point[1]) <= 1.6 for x, y in ink), angle)

    def test_an_outline_of_a_flat_area_is_empty(self):
        path = os.path.join(self.folder.name, "grey.png")
        Image.new("RGB", (60, 40), (128, 128, 128)).save(path)
        out = run("--fit", "--outline", "-w", "0", "-b", path, "").stdout.decode()
        self.assertEqual(art_grid(out), [[1.0] * 60] * 40)

    # The text is drawn over the tones, as ink, whatever they became.
    def test_text_stays_ink_over_the_tones(self):
        path = os.path.join(self.folder.name, "white.png")
        Image.new("RGB", (200, 200), (255, 255, 255)).save(path)
        on_white = art_grid(run("-w", "0", "-b", path, "墨").stdout.decode())
        for options in ([], ["--invert"], ["--dither", "ordered", "--invert"]):
            with self.subTest(options=options):
                on_tones = art_grid(run("--fit", "-w", "0", *options, "-b", self.pictures["portrait"],
                                        "墨").stdout.decode())
                for y, row in enumerate(on_white):
                    for x, v in enumerate(row):
                        if v == 0 and y < len(on_tones) and x < len(on_tones[y]):
                            self.assertEqual(on_tones[y][x], 0, (x, y))

    # A ramp's strings are tone levels: the art's tone, each level taken
    # as its share of the way from ink to paper, still follows the photo,
    # and every row is as wide as every other.
    def test_a_ramp_spreads_the_tones_over_its_levels(self):
        for ramp in (["■", "＃", "＋", "丶", PAPER], ["█", "▓", "▒", "░", PAPER], ["##", "==", "--", "  "]):
            with self.subTest(ramp=ramp):
                out = run("--fit", "-w", "80", "--ramp", ",".join(ramp), "-b", self.pictures["portrait"],
                          "").stdout.decode()
                art = ramp_grid(out, ramp)
                self.assertEqual(len({len(row) for row in art}), 1)
                self.assertEqual(len({sum(chat_columns(ramp[round(v * (len(ramp) - 1))]) for v in row)
                                      for row in art}), 1)
                self.assertEqual({v for row in art for v in row}, {k / (len(ramp) - 1) for k in range(len(ramp))})
                photo = photo_grid(Image.open(self.pictures["portrait"]), len(art[0]), len(art))
                self.assertLessEqual(tone_error(art, photo), 0.03)

    # The ramps the manual names line up where the page shows them: in
    # Chromium, in the page's CJK face, every row and every piece as wide.
    def test_ramp_rows_line_up_in_chromium(self):
        for ramp in ("■,＃,＋,丶,　", "█,▓,▒,░,　"):
            with self.subTest(ramp=ramp):
                page = run("--fit", "-w", "60", "--ramp", ramp, "--format", "html", "-b",
                           self.pictures["portrait"], "墨").stdout.decode()
                path = os.path.join(self.folder.name, "ramp.html")
                with open(path, "w", encoding="utf-8") as out:
                    out.write(page.replace("</body>", MEASURE + "</body>"))
                measured, errors = output_of_page(self.folder.name, path, "measured")
                self.assertIsNotNone(measured, errors)
                rows = measured["rows"]
                self.assertGreater(min(rows), 0)
                self.assertLessEqual(max(rows) - min(rows), 0.5, rows)
                self.assertEqual(set(measured["advances"]), set(ramp.replace(",", "")))
                pieces = [a for advances in measured["advances"].values() for a in advances]
                self.assertLessEqual(max(pieces) - min(pieces), 0.5)

    def test_a_ramp_of_two_is_ink_and_blank(self):
        for options in ([], ["--outline"], ["--threshold", "40"]):
            with self.subTest(options=options):
                picture = self.pictures["still-life"]
                ramp = run("--fit", "-w", "80", *options, "--ramp", "##,..", "-b", picture, "墨").stdout
                fills = run("--fit", "-w", "80", *options, "--fg", "##", "--bg", "..", "-b", picture, "墨").stdout
                self.assertEqual(ramp, fills)

    # In a page, each piece is its level's string in its pixel's colour.
    def test_a_ramp_in_colour_on_a_page(self):
        ramp = ["■", "＃", "＋", "丶", PAPER]
        page = run("--fit", "-w", "40", "--ramp", ",".join(ramp), "--ink", "picture", "--format", "html", "-b",
                   self.pictures["landscape"], "").stdout.decode()
        spans = re.findall(r'<span style="color:#([0-9a-f]{6})">([^<]*)</span>', page)
        self.assertGreater(len({colour for colour, _ in spans}), 50)
        self.assertEqual(set("".join(text for _, text in spans)) - set(PAPER), set("■＃＋丶"))

    def test_wrong_tone_options_fail_in_one_line(self):
        picture = self.pictures["portrait"]
        for arguments in (["--dither", "random", "-b", picture, ""],
                          ["--threshold", "auto", "--dither", "atkinson", "-b", picture, ""],
                          ["--outline", "--threshold", "40", "-b", picture, ""],
                          ["--invert", ""], ["--dither", "ordered", ""], ["--outline", ""],
                          ["--threshold", "automatic", "-b", picture, ""],
                          # A ramp needs 2 to 16 strings of one width, and is written by text and html.
                          ["--ramp", "■", "x"], ["--ramp", ",".join(["##"] * 17), "x"], ["--ramp", "■,#,　", "x"],
                          ["--ramp", "##,  ", "--fg", "@@", "x"], ["--ramp", "##,  ", "--format", "svg", "x"],
                          ["--ramp", "##,  ", "--format", "ansi", "x"]):
            with self.subTest(arguments=arguments):
                result = run(*arguments, check=False)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertTrue(result.stderr.decode().startswith("charart-cli: "))
                self.assertEqual(len(result.stderr.decode().splitlines()), 3)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[2:])
