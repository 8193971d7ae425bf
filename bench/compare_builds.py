#!/usr/bin/env python3
"""Runs two builds of charart-cli over a matrix of cases and reports every
case whose exit status, standard output, standard error or written files
differ. Used before landing a change that must not change any output:

    bench/compare_builds.py OLD/charart-cli NEW/charart-cli [--quick]
"""
import itertools
import os
import subprocess
import sys
import tempfile

TEXTS = ["墨韵书坊", "", "a", "Hi, 墨水 abc!", "春眠不觉晓\n处处闻啼鸟\n夜来风雨声", "g_Ty墨\r\n\r\nWW",
         "永和九年岁在癸丑" * 30, "\x01墨<&>\"'"]
FORMATS = [[], ["--format", "ansi"], ["--format", "html"], ["--format", "svg"]]
LAYOUTS = [[], ["-H"], ["-w", "100"], ["-H", "-w", "60"], ["-w", "1"]]
FILLS = [[], ["--fg", "#", "--bg", "."], ["--fg", "", "--bg", ""], ["--fg", "墨墨墨墨墨", "--bg", "  "]]
EXTRA = [[], ["-s", "D"], ["-f", "H", "-s", "B"], ["--ppi", "300"], ["--crlf"], ["--encoding", "GBK"],
         ["--encoding", "UTF-16"], ["-f", "A", "-s", "C"]]


def run(binary, args, text, folder):
    for name in os.listdir(folder):
        if name.startswith("out"):
            os.remove(os.path.join(folder, name))
    args = [a.replace("@", folder) for a in args]
    r = subprocess.run([binary] + args, input=text.encode(), capture_output=True, cwd=folder,
                       env=dict(os.environ, LC_ALL="C.UTF-8", COLUMNS="80"))
    files = {}
    for name in sorted(os.listdir(folder)):
        if name.startswith("out"):
            with open(os.path.join(folder, name), "rb") as f:
                files[name] = f.read()
    return r.returncode, r.stdout, r.stderr.replace(folder.encode(), b"@"), files


COLOURS = [["--ink", "red"], ["--ink", "red,#00f", "--gradient", "vertical"], ["--ink", "rainbow", "--gradient", "diagonal"],
           ["--paper", "ivory"], ["--ink", "teal", "--paper", "#222"], ["--gradient", "vertical"], ["--ink", "nocolour"],
           ["--ink", "red", "--color", "always"], ["--ink", "red", "--color", "never"]]


def picture_cases(data, back):
    """Each good picture as -b, scaled, thresholded, saved and giving its colours; bad ones fail alike."""
    good = sorted(os.path.join(data, "good", n) for n in os.listdir(os.path.join(data, "good"))
                  if not n.endswith(".ppm"))
    bad = sorted(os.path.join(data, "bad", n) for n in os.listdir(os.path.join(data, "bad")))
    for picture in good:
        yield ["-b", picture], TEXTS[0]
        yield ["-b", picture, "--fit", "-w", "40"], TEXTS[0]
        yield ["-b", picture, "--threshold", "50"], TEXTS[3]
        yield ["-b", picture, "--image", "@/out.png"], TEXTS[0]
        yield ["-b", picture, "--format", "html", "--ink", "picture"], TEXTS[0]
    for picture in bad:
        yield ["-b", picture], TEXTS[0]
        yield ["-b", picture, "--image", "@/out.bmp"], TEXTS[0]
    for fmt, layout in itertools.product(FORMATS, LAYOUTS):
        yield ["-b", back, "--fit"] + fmt + layout, TEXTS[4]
        yield ["-b", back, "--threshold", "30"] + fmt + layout, TEXTS[4]
        yield ["-b", back, "--fit", "--threshold", "70", "--image", "@/out.png"] + fmt + layout, TEXTS[4]
        yield ["-b", back, "--ink", "picture"] + fmt + layout, TEXTS[4]
        yield ["-b", back, "--ink", "picture", "--fit", "--image", "@/out.bmp"] + fmt + layout, TEXTS[4]
    yield ["-b", "@/missing.png"], TEXTS[0]
    yield ["-b", "@/missing.png", "--fit"], TEXTS[0]
    yield ["-b", "@/missing.png", "-o", "@/nofolder/out.txt"], TEXTS[0]
    yield ["-b", "@/missing.png", "--fit", "-o", "@/nofolder/out.txt"], TEXTS[0]
    yield ["--fit"], TEXTS[0]
    yield ["--ink", "picture"], TEXTS[0]
    yield ["--image", "@/out.gif"], TEXTS[0]
    yield ["--image", "@/out.png"], ""


def colour_cases():
    for text, colours, fmt in itertools.product(TEXTS[:5], COLOURS, FORMATS):
        yield colours + fmt, text
    for colours, layout in itertools.product(COLOURS, LAYOUTS):
        yield colours + ["--format", "svg", "--scale", "3"] + layout, TEXTS[3]
        yield colours + ["--format", "ansi", "--image", "@/out.png"] + layout, TEXTS[3]


def cases(quick, back):
    for text, fmt, layout, fills in itertools.product(TEXTS, FORMATS, LAYOUTS, FILLS):
        yield fmt + layout + fills, text
    for text, extra in itertools.product(TEXTS, EXTRA):
        yield extra, text
    for text, layout in itertools.product(TEXTS[:5], LAYOUTS):
        yield ["-b", back] + layout, text
        yield ["--image", "@/out.png"] + layout, text
        yield ["-b", back, "--image", "@/out.bmp", "-o", "@/out.txt"] + layout, text
        yield ["--format", "svg", "--image", "@/out.png", "-o", "@/out.svg"] + layout, text
    if not quick:
        for extra, fmt in itertools.product(EXTRA, FORMATS):
            yield extra + fmt + ["-H", "-w", "200"], TEXTS[6]


def main():
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    quick = "--quick" in sys.argv
    here = os.path.dirname(os.path.abspath(__file__))
    back = os.path.join(here, "..", "resources", "back.bmp")
    count = differing = 0
    with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
        data = os.path.join(here, "..", "tests", "data")
        for args, text in itertools.chain(cases(quick, back), picture_cases(data, back), colour_cases()):
            count += 1
            x = run(old, args, text, a)
            y = run(new, args, text, b)
            if x != y:
                differing += 1
                what = [n for n, p, q in zip(("status", "stdout", "stderr", "files"), x, y) if p != q]
                print(f"DIFFERS in {', '.join(what)}: {args!r} text={text[:20]!r}")
                if "stderr" in what:
                    print("   old:", x[2][:300], "\n   new:", y[2][:300])
    print(f"{count} cases, {differing} differ")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
