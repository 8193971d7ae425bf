#!/usr/bin/python3
"""Legibility of charart's output, face by face and size by size.

Runs charart-cli for each font choice and size choice on a sample text and
hands the rows to the OCR judge (tesseract, chi_sim), which reads the cells
back. Prints the share of characters read back as a table.

Needs tesseract-ocr, tesseract-ocr-chi-sim and python3-pil (scripts/packages.txt,
under "benchmarks").

With --cells, pixel cells below size A (-s 12px …) are read instead of the
size choices: the figures --chat phone's face and cell were chosen by.

usage: bench/legibility.py [--cli PATH] [--fonts ABCDEFGH] [--sizes ABCD]
                           [--cells 12,13,…] [--text TEXT] [--ocr PATH] [--scale K]
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

SAMPLE = "墨韵书坊天地人和春夏秋冬山水风月的一是不了我在有他这中大来上个到说们为子和你出道也时"
FONTS = {"A": "方正魏碑简体", "B": "方正行楷简体", "C": "方正行楷繁体", "D": "方正康体简体",
         "E": "方正大黑简体", "F": "宋体", "G": "仿宋", "H": "楷体"}
# size choice -> (points, cell pitch in pixels)
SIZES = {"A": (12, 18), "B": (16, 22), "C": (20, 28), "D": (28, 40)}
GOAL = {"F": 0.95, "G": 0.95, "H": 0.95}
OTHER_GOAL = 0.85


def default_cli():
    for candidate in (os.path.join(REPO, "build", "app", "charart-cli"),
                      os.path.join(REPO, "build-test", "app", "charart-cli")):
        if os.access(candidate, os.X_OK):
            return candidate
    return "charart-cli"


def read_back(cli, ocr, font, size, text, scale):
    art = subprocess.run([cli, "-f", font, "-s", size, text], capture_output=True, check=True).stdout
    pitch = SIZES[size][1] if size in SIZES else int(size[:-2])
    # The judge runs under its own interpreter line: the Debian Python, which
    # has Pillow.
    judge = [ocr] if os.access(ocr, os.X_OK) else ["/usr/bin/python3", ocr]
    judged = subprocess.run(judge + [text, str(pitch), "--scale", str(scale)],
                            input=art, capture_output=True, check=True).stdout.decode()
    found = re.search(r"legible (\d+)/(\d+)", judged)
    if not found:
        raise SystemExit(f"the OCR judge said nothing usable for {font}{size}:\n{judged}")
    return int(found.group(1)), int(found.group(2))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cli", default=default_cli())
    ap.add_argument("--fonts", default="".join(FONTS))
    ap.add_argument("--sizes", default="".join(SIZES))
    ap.add_argument("--cells", default="", help="pixel cells, comma-separated, in place of --sizes")
    ap.add_argument("--text", default=SAMPLE)
    ap.add_argument("--ocr", default=os.path.join(REPO, "..", "shared", "tools", "ocr_legibility.py"))
    ap.add_argument("--scale", type=int, default=3)
    a = ap.parse_args()

    fonts = [f for f in a.fonts.upper() if f in FONTS]
    sizes = [s for s in a.sizes.upper() if s in SIZES]
    if a.cells:
        sizes = [f"{int(cell)}px" for cell in a.cells.split(",")]
    header = f"{'font':<16}" + "".join(f"{f'{SIZES[s][0]} pt' if s in SIZES else s:>9}" for s in sizes)
    print(f"read back from {len(a.text)} characters; goal {int(GOAL['F'] * 100)} % for F-H, "
          f"{int(OTHER_GOAL * 100)} % for A-E")
    print(header)
    missed = 0
    for f in fonts:
        cells = []
        for s in sizes:
            got, total = read_back(a.cli, a.ocr, f, s, a.text, a.scale)
            share = got / total if total else 0.0
            short = share < GOAL.get(f, OTHER_GOAL)
            missed += short
            cells.append(f"{share * 100:7.1f}%" + ("*" if short else " "))
        print(f"{f + ' ' + FONTS[f]:<16}".ljust(16) + "".join(cells), flush=True)
    if missed:
        print(f"* below the goal: {missed}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
