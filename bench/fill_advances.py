#!/usr/bin/python3
"""Which ink string a terminal can show that still lines up once pasted into
a chat: for each candidate, its columns in a terminal (wcwidth under
C.UTF-8) and its advance, against U+3000's, in the CJK faces Debian ships,
with the share of its em square it inks (how dark it reads as a pixel).

A candidate serves when it is two columns wide, as U+3000 is, and has
U+3000's advance in every face; of those, the darkest is the ink.

Needs python3-fonttools and python3-pil (scripts/packages.txt).

usage: bench/fill_advances.py
"""
import ctypes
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
    return 0


if __name__ == "__main__":
    sys.exit(main())
