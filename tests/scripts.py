#!/usr/bin/env python3
"""Writing beyond Chinese, through the real program: grapheme clusters as
units, shaped lines in right-to-left and joining scripts measured against
hb-view, colour emoji and the warning for a character no face has.

    scripts.py CHARART_CLI
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageDraw, ImageFont

CLI = None
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
THAI = "/usr/share/fonts/truetype/tlwg/Garuda.ttf"
DEVANAGARI = "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf"
CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
# Size D: 28 points at 96 pixels an inch, an em of 37 pixels, in cells of 40.
SIZE = "D"
EM = 37
PITCH = 40
ARABIC = "مرحبا"
HEBREW = "שלום"


def run(args, text, folder):
    return subprocess.run([CLI] + args, input=text.encode(), capture_output=True, cwd=folder,
                          env=dict(os.environ, LC_ALL="C.UTF-8"))


def rows_of(args, text, folder):
    r = run(["-H", "-s", SIZE, "--fg", "#", "--bg", "."] + args, text, folder)
    assert r.returncode == 0, r.stderr
    return r.stdout.decode().splitlines()


def ink_of_rows(rows):
    return {(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if c == "#"}


def art_ink(args, text, folder):
    return ink_of_rows(rows_of(args, text, folder))


def hb_view_ink(font, text, folder, direction=None):
    out = os.path.join(folder, "hb.png")
    forced = [f"--direction={direction}"] if direction else []
    subprocess.run(["hb-view", f"--font-size={EM}", "--margin=0", "--output-format=png",
                    f"--output-file={out}"] + forced + [font, text], check=True)
    picture = Image.open(out).convert("L")
    width, height = picture.size
    pixels = picture.load()
    # A pixel at least a quarter covered is ink, as the art's rule has it.
    return {(x, y) for y in range(height) for x in range(width) if pixels[x, y] <= 192}


def advance(font, text, folder):
    """The width of hb-view's picture of a text at the art's em with no
    margin: the run's advance, rounded as hb-view rounds it."""
    out = os.path.join(folder, "advance.png")
    subprocess.run(["hb-view", f"--font-size={EM}", "--margin=0", "--output-format=png",
                    f"--output-file={out}", font, text], check=True)
    with Image.open(out) as picture:
        return picture.size[0]


def cropped(ink):
    if not ink:
        return ink
    left = min(x for x, _ in ink)
    top = min(y for _, y in ink)
    return {(x - left, y - top) for x, y in ink}


def overlap(a, b):
    """The best intersection over union of two inks, their boxes' corners
    lined up and then nudged a few pixels each way."""
    a, b = cropped(a), cropped(b)
    best = 0.0
    for dx in range(-3, 4):
        for dy in range(-3, 4):
            moved = {(x + dx, y + dy) for x, y in b}
            best = max(best, len(a & moved) / len(a | moved))
    return best


def cells(ink, count):
    """The ink of each cell of a one-line art, left to right."""
    return [{(x - k * PITCH, y) for x, y in ink if k * PITCH <= x < (k + 1) * PITCH} for k in range(count)]


class Clusters(unittest.TestCase):
    def test_each_cluster_is_one_unit(self):
        table = [
            ("e\u0301", DEJAVU),  # e and a combining acute
            ("\u1100\u1161\u11a8", CJK),  # 각 in jamo
            ("\U0001f468\u200d\U0001f469\u200d\U0001f467", EMOJI),  # a family
            ("\U0001f1e8\U0001f1f3", EMOJI),  # a flag
            ("1\ufe0f\u20e3", EMOJI),  # a keycap
            ("\U0001f44d\U0001f3fd", EMOJI),  # a thumb with a skin tone
        ]
        with tempfile.TemporaryDirectory() as folder:
            for text, font in table:
                with self.subTest(text=text):
                    rows = rows_of(["-f", font], text, folder)
                    self.assertEqual({len(row) for row in rows}, {PITCH})
                    self.assertTrue(ink_of_rows(rows), "the cluster draws")

    def test_composed_and_decomposed_forms_draw_alike(self):
        pairs = [("\u00e9", "e\u0301", DEJAVU), ("\uac01", "\u1100\u1161\u11a8", CJK)]
        with tempfile.TemporaryDirectory() as folder:
            for composed, decomposed, font in pairs:
                with self.subTest(text=composed):
                    self.assertEqual(rows_of(["-f", font], decomposed, folder),
                                     rows_of(["-f", font], composed, folder))

    def test_a_cluster_next_to_letters_keeps_its_own_cell(self):
        with tempfile.TemporaryDirectory() as folder:
            rows = rows_of(["-f", DEJAVU], "ab" + "e\u0301" + "cd", folder)
            self.assertEqual(len(rows[0]), 3 * PITCH)


    def test_a_fill_string_takes_the_columns_of_its_clusters(self):
        # Two cells of 18 pieces, in 80 columns of two-column pieces: one
        # band of 18 rows, where counting every character's columns would
        # wrap the second cell onto a band of its own.
        with tempfile.TemporaryDirectory() as folder:
            for fill in ["\U0001f468\u200d\U0001f469\u200d\U0001f467", "\U0001f1e8\U0001f1f3", "e\u0301e\u0301"]:
                with self.subTest(fill=fill):
                    r = run(["-H", "-w", "80", "--fg", fill, "--bg", "  "], "墨墨", folder)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(len(r.stdout.decode().splitlines()), 18)


class StackingScripts(unittest.TestCase):
    """Devanagari, Thai and the like stack and join their letters: a line
    of them is shaped as a run and takes its advance, as hb-view draws it;
    in a column each cluster keeps a cell."""

    TABLE = [
        ("\u0e17\u0e35\u0e48", THAI),  # ที่, one cluster
        ("\u0915\u094d\u0937\u093f", DEVANAGARI),  # क्षि, one cluster
        ("नमस्ते दुनिया", DEVANAGARI),
        ("हिन्दी समाचार", DEVANAGARI),
        ("สวัสดีครับ", THAI),
        ("ภาษาไทย", THAI),
    ]

    def test_a_line_is_shaped_as_hb_view_shapes_it(self):
        with tempfile.TemporaryDirectory() as folder:
            for text, font in self.TABLE:
                with self.subTest(text=text):
                    rows = rows_of(["-f", font], text, folder)
                    self.assertEqual(len({len(row) for row in rows}), 1)
                    self.assertLessEqual(abs(len(rows[0]) - advance(font, text, folder)), 1)
                    self.assertTrue(ink_of_rows(rows), "the line draws")
                    # A lone cluster is too small a shape for the measure:
                    # a pixel of a mark's place weighs too much.
                    if len(text) > 4:
                        self.assertGreaterEqual(overlap(ink_of_rows(rows), hb_view_ink(font, text, folder)), 0.85)

    def test_in_a_column_each_cluster_keeps_its_cell(self):
        with tempfile.TemporaryDirectory() as folder:
            for text, font in self.TABLE[:2]:
                with self.subTest(text=text):
                    r = run(["-s", SIZE, "--fg", "#", "--bg", ".", "-f", font], text, folder)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    rows = r.stdout.decode().splitlines()
                    self.assertEqual((len(rows), {len(row) for row in rows}), (PITCH, {PITCH}))
                    self.assertTrue(ink_of_rows(rows), "the cluster draws")


class RightToLeft(unittest.TestCase):
    def test_an_arabic_word_joins_as_hb_view_draws_it(self):
        with tempfile.TemporaryDirectory() as folder:
            art = art_ink(["-f", DEJAVU], ARABIC, folder)
            self.assertGreaterEqual(overlap(art, hb_view_ink(DEJAVU, ARABIC, folder)), 0.9)
            # Its letters in the order typed, left to right, look nothing
            # like it.
            self.assertLess(overlap(art, hb_view_ink(DEJAVU, ARABIC, folder, "ltr")), 0.5)

    def test_a_hebrew_line_reads_right_to_left_as_hb_view_draws_it(self):
        line = HEBREW + " " + "עולם"
        with tempfile.TemporaryDirectory() as folder:
            art = art_ink(["-f", DEJAVU], line, folder)
            self.assertGreaterEqual(overlap(art, hb_view_ink(DEJAVU, line, folder)), 0.9)
            self.assertLess(overlap(art, hb_view_ink(DEJAVU, line, folder, "ltr")), 0.5)

    def test_a_mixed_line_follows_the_bidirectional_algorithm(self):
        second = "سلام"
        number = "\u0661\u0662\u0663"
        with tempfile.TemporaryDirectory() as folder:
            words = {word: art_ink(["-f", DEJAVU], word, folder) for word in (ARABIC, second, number, "\u060c")}
            width = {word: advance(DEJAVU, word, folder) for word in words}
            latin = {word: art_ink(["-f", DEJAVU], word, folder) for word in ("ab", "cd")}
            # A line that starts in English reads left to right, the Arabic
            # word after it on the right; one that starts in Arabic reads
            # right to left, its first word rightmost, the English word
            # between the two Arabic ones still reading left to right, as
            # does a number in Arabic digits; a comma after an Arabic word
            # in an English line follows it on the right. Each piece follows
            # the one before: a cell, or a word as wide as its advance.
            table = [("ab " + ARABIC, ["ab", " ", ARABIC]),
                     ("ab " + ARABIC + "\u060c cd", ["ab", " ", ARABIC, "\u060c", " ", "cd"]),
                     (ARABIC + " ab " + second, [second, " ", "ab", " ", ARABIC]),
                     (ARABIC + " " + number, [number, " ", ARABIC])]
            self.assertGreaterEqual(overlap(words[number], hb_view_ink(DEJAVU, number, folder, "ltr")), 0.9)
            self.assertLess(overlap(words[number], hb_view_ink(DEJAVU, number, folder, "rtl")), 0.5)
            for text, shown in table:
                with self.subTest(text=text):
                    ink = art_ink(["-f", DEJAVU], text, folder)
                    left = 0
                    for piece in shown:
                        right = left + width.get(piece, PITCH)
                        part = {(x - left, y) for x, y in ink if left <= x < right}
                        if piece in latin:
                            self.assertEqual(part, latin[piece])
                        elif piece in words:
                            self.assertGreaterEqual(overlap(part, words[piece]), 0.95)
                        left = right
                    self.assertEqual(len(rows_of(["-f", DEJAVU], text, folder)[0]), left)

    def test_a_run_is_as_wide_as_its_advance(self):
        # The art's width in pieces is hb-view's picture's at the same em
        # and no margin, within rounding: a joined word, words with a space
        # between, N'Ko, Hebrew, and a word between Chinese cells.
        table = [(ARABIC, 0), ("سلام عليكم", 0), ("\u07d2\u07de\u07cf", 0), (HEBREW + " " + "עולם", 0),
                 ("墨" + ARABIC + "墨", 2)]
        with tempfile.TemporaryDirectory() as folder:
            for text, cjk in table:
                with self.subTest(text=text):
                    rows = rows_of(["-f", DEJAVU], text, folder)
                    self.assertEqual(len({len(row) for row in rows}), 1)
                    run = text.strip("墨")
                    self.assertLessEqual(abs(len(rows[0]) - cjk * PITCH - advance(DEJAVU, run, folder)), 1)

    def test_a_run_is_no_wider_than_its_cells(self):
        # "س" alone is 46 pixels across at this em, more than its cell, so
        # it is condensed into the cell; a band of such letters keeps
        # within the width its cells were counted for.
        with tempfile.TemporaryDirectory() as folder:
            rows = rows_of(["-f", DEJAVU], "س", folder)
            self.assertEqual(len(rows[0]), PITCH)
            wide = advance(DEJAVU, "س", folder)
            self.assertGreater(wide, PITCH)
            squeezed = {(x * PITCH // wide, y) for x, y in hb_view_ink(DEJAVU, "س", folder)}
            self.assertGreaterEqual(overlap(ink_of_rows(rows), squeezed), 0.65)
            rows = rows_of(["-f", DEJAVU, "-w", str(PITCH)], "س ش ص", folder)
            self.assertEqual(len(rows), 5 * PITCH)
            self.assertEqual({len(row) for row in rows}, {PITCH})

    def test_brackets_running_right_to_left_show_mirrored(self):
        # Each bracket is a unit of its own, in a cell at either end; the
        # line reads right to left, so the one typed first is on the right,
        # turned to face the word as hb-view draws it. Under a
        # right-to-left override a pair of letters reads backwards too.
        table = [("(" + ARABIC + ")", "(", ")"), ("<" + ARABIC + ">", "<", ">"), ("[" + HEBREW + "]", "[", "]"),
                 ("\u202e<ab", "ba", ">")]
        with tempfile.TemporaryDirectory() as folder:
            for text, leftmost, rightmost in table:
                with self.subTest(text=text):
                    ink = art_ink(["-f", DEJAVU], text, folder)
                    right = len(rows_of(["-f", DEJAVU], text, folder)[0])
                    shown = [{(x, y) for x, y in ink if x < PITCH},
                             {(x - right + PITCH, y) for x, y in ink if x >= right - PITCH}]
                    if text.startswith("\u202e"):
                        shown[0] = {(x - PITCH, y) for x, y in ink if PITCH <= x < 2 * PITCH}
                    self.assertEqual(shown, [art_ink(["-f", DEJAVU], leftmost, folder),
                                             art_ink(["-f", DEJAVU], rightmost, folder)])
            # hb-view, shaping the line right to left, shows the same
            # bracket at its left edge.
            text = table[0][0]
            art = {(x, y) for x, y in art_ink(["-f", DEJAVU], text, folder) if x < PITCH}
            hb = hb_view_ink(DEJAVU, text, folder)
            edge = {(x, y) for x, y in hb if x < advance(DEJAVU, "(", folder)}
            self.assertGreaterEqual(overlap(art, edge), 0.8)
            self.assertLess(overlap({(-x, y) for x, y in art}, edge), 0.5)

    def test_a_column_reads_from_the_top(self):
        with tempfile.TemporaryDirectory() as folder:
            r = run(["-s", SIZE, "--fg", "#", "--bg", ".", "-f", DEJAVU], HEBREW, folder)
            rows = r.stdout.decode().splitlines()
            for k, letter in enumerate(HEBREW):
                with self.subTest(letter=letter):
                    cell = ink_of_rows([row for row in rows[k * PITCH:(k + 1) * PITCH]])
                    self.assertEqual(cell, art_ink(["-f", DEJAVU], letter, folder))


class ColourGlyphs(unittest.TestCase):
    def test_an_emoji_is_black_ink_by_default_and_its_own_colours_with_ink_glyph(self):
        with tempfile.TemporaryDirectory() as folder:
            args = ["-H", "-s", SIZE, "-f", EMOJI, "--format", "svg"]
            plain = run(args, "\U0001f600", folder).stdout.decode()
            self.assertIn('<g fill="#000">', plain)
            self.assertNotIn('fill="#', plain.split('<g fill="#000">')[1])
            svg = run(args + ["--ink", "glyph"], "\U0001f600", folder).stdout.decode()
            pieces = {}
            for x, y, w, fill in re.findall(r'<rect x="(\d+)" y="(\d+)" width="(\d+)" height="1" fill="#(\w{6})"/>', svg):
                for k in range(int(w)):
                    pieces[int(x) + k, int(y)] = tuple(int(fill[i:i + 2], 16) for i in (0, 2, 4))
            self.assertGreater(len(pieces), EM * EM // 2)
            # The emoji's own bitmap, scaled to the ink's box: each piece's
            # colour is near the bitmap's there.
            face = self._emoji_bitmap()
            face = face.crop(face.getbbox())
            left = min(x for x, _ in pieces)
            top = min(y for _, y in pieces)
            width = max(x for x, _ in pieces) - left + 1
            height = max(y for _, y in pieces) - top + 1
            small = face.resize((width, height), Image.BOX).load()
            differences = [sum(abs(a - b) for a, b in zip(colour, small[x - left, y - top][:3])) / 3
                           for (x, y), colour in pieces.items()]
            self.assertLess(sum(differences) / len(differences), 24)

    def _emoji_bitmap(self):
        # hb-view draws no colour bitmaps; Pillow draws them as FreeType
        # loads them, at the face's one size.
        font = ImageFont.truetype(EMOJI, 109)
        picture = Image.new("RGBA", (160, 160), (0, 0, 0, 0))
        ImageDraw.Draw(picture).text((0, 0), "\U0001f600", font=font, embedded_color=True)
        return picture


class Warnings(unittest.TestCase):
    def test_a_character_no_face_has_is_named_once(self):
        with tempfile.TemporaryDirectory() as folder:
            r = run(["-H"], "a\U0010fffd\U0010fffd墨", folder)
            self.assertEqual(r.returncode, 0)
            self.assertEqual(r.stderr.decode(), "charart-cli: warning: no face has U+10FFFD\n")
            self.assertTrue(r.stdout)

    def test_joiners_and_selectors_are_never_missing(self):
        with tempfile.TemporaryDirectory() as folder:
            r = run(["-H"], "\U0001f468\u200d\U0001f469\u200d\U0001f467 1\ufe0f\u20e3", folder)
            self.assertEqual((r.returncode, r.stderr), (0, b""))


if __name__ == "__main__":
    CLI = os.path.abspath(sys.argv.pop(1))
    unittest.main()
