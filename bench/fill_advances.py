#!/usr/bin/python3
"""Which ink string a terminal can show that still lines up once pasted into
a chat: for each candidate, its columns in a terminal (wcwidth under
C.UTF-8) and its advance, against U+3000's, in the CJK faces Debian ships,
with the share of its em square it inks (how dark it reads as a pixel).

A candidate serves when it is two columns wide, as U+3000 is, and has
U+3000's advance in every face; of those, the darkest is the ink.

Then what --chat can set against a chat's trim, which takes U+3000 as
white space: a blank that is no white space would need U+3000's advance,
and a guard beside the blanks none. Each is shaped with hb-shape as a
chat's text engine shapes it, so a character a face lacks but HarfBuzz
draws as nothing (a default-ignorable one) shows its true advance.

Needs python3-fonttools and python3-pil (scripts/packages.txt).

usage: bench/fill_advances.py
"""
import ctypes
import re
import subprocess
import sys

from fontTools.ttLib import TTCollection, TTFont
from PIL import Image, ImageDraw, ImageFont

FACES = [
    ("Noto Sans CJK SC", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"),
    ("Noto Serif CJK SC", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"),
    ("WenQuanYi Zen Hei", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"),
    ("WenQuanYi Micro Hei", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"),
    ("AR PL UMing CN", "/usr/share/fonts/truetype/arphic/uming.ttc"),
    ("AR PL UKai CN", "/usr/share/fonts/truetype/arphic/ukai.ttc"),
]
# Blanks that no trim takes, and zero-width guards.
TRIM_PROOF = [0x3164, 0xFFA0, 0x115F, 0x2800, 0x303F, 0x2060, 0x200B]
# What JavaScript's trim() takes beyond what Python's isspace() says.
JS_ONLY_SPACE = {0xFEFF}
CANDIDATES = [0x25A0, 0x2B1B, 0x3013, 0xFF03, 0xFF20, 0xFF2D, 0x9F98, 0x2588, 0x25CF]
BLANK = 0x3000


def face_of(family, path):
    """The face of a collection that bears `family`, and its index there."""
    fonts = TTCollection(path).fonts if path.endswith(".ttc") else [TTFont(path)]
    for index, font in enumerate(fonts):
        if family in {name.toUnicode() for name in font["name"].names if name.nameID == 1}:
            return font, index
    raise SystemExit(f"no face {family} in {path}")


def inked_share(path, index, character):
    """How much of its em square the character inks, 0 to 1, at 100 pixels."""
    font = ImageFont.truetype(path, 100, index=index)
    picture = Image.new("L", (100, 120), 0)
    ImageDraw.Draw(picture).text((0, 0), chr(character), font=font, fill=255)
    return sum(picture.getdata()) / 255 / 10000


def shaped_advance(path, index, character):
    """The advance HarfBuzz gives the character alone, in font units."""
    shaped = subprocess.run(["hb-shape", f"--face-index={index}", "--no-glyph-names", path, chr(character)],
                            capture_output=True, text=True, check=True).stdout
    return sum(int(advance) for advance in re.findall(r"\+(-?\d+)", shaped))


def main():
    libc = ctypes.CDLL(None)
    libc.setlocale(6, b"C.UTF-8")  # LC_ALL
    print("character        columns " + " ".join(f"{family[:18]:>18}" for family, _ in FACES))
    faces = [(face_of(family, path), path) for family, path in FACES]
    print(f"U+3000 advance           " + " ".join(
        f"{font['hmtx'][font.getBestCmap()[BLANK]][0]:>18}" for (font, _), _ in faces))
    for character in CANDIDATES:
        cells = []
        for (font, index), path in faces:
            cmap = font.getBestCmap()
            if character not in cmap:
                cells.append(f"{'none':>18}")
                continue
            advance = font["hmtx"][cmap[character]][0]
            same = "=" if advance == font["hmtx"][cmap[BLANK]][0] else "≠"
            cells.append(f"{advance:>6} {same} ink {inked_share(path, index, character):4.2f}")
        print(f"U+{character:04X} {chr(character)}      {libc.wcwidth(character):>7} " + " ".join(cells))
    print()
    print("against the trim  trimmed " + " ".join(f"{family[:18]:>18}" for family, _ in FACES))
    for character in TRIM_PROOF + [BLANK]:
        trimmed = chr(character).isspace() or character in JS_ONLY_SPACE
        cells = []
        for (font, index), path in faces:
            advance = shaped_advance(path, index, character)
            em = font["head"].unitsPerEm
            # Lacking it, the face shapes its missing glyph: a chat draws
            # the character from another face, or as that box.
            lacking = "*" if character not in font.getBestCmap() else " "
            cells.append(f"{advance / em:>14.2f}{lacking} em")
        print(f"U+{character:04X}          {'yes' if trimmed else 'no':>7} " + " ".join(cells))
    print("* the face lacks it: a default-ignorable character is drawn as nothing, any other from another face")
    return 0


if __name__ == "__main__":
    sys.exit(main())
