#!/usr/bin/env python3
"""The picture decoders against their floor, and against hostile files.

    bench/pictures.py [--cli CLI] [--before OLD_CLI] [--runs N] [--chafa CHAFA]

Writes its photographs with Pillow into a temporary folder: a synthetic
photo-like picture at 4000 x 3000 (12 MP) and 8000 x 8000 (64 MP), JPEG
quality 90, and the crafted files of tests/data/make-pictures.py at full
size (a 1 MB progressive JPEG of 10,000 scans, the 8192 x 8192 animated
WebP). CPU time is user + system, the median of N runs; memory is GNU
time's maximum resident set size. With --before, the same runs of an older
charart-cli, and the art it makes from a full-size decode compared piece by
piece with this one's from a scaled decode. Nothing fails when a goal is
missed: each line says "met" or "missed".
"""
import argparse
import runpy
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import types

from PIL import Image, ImageDraw, ImageFilter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def crafted_makers():
    # The fixtures' generator is a script with a dash in its name, so it is
    # run for its functions rather than imported.
    path = os.path.join(ROOT, "tests", "data", "make-pictures.py")
    return types.SimpleNamespace(**runpy.run_path(path, run_name="make_pictures"))


def photo(path, width, height, seed=7):
    """Smooth shading, soft shapes and grain, as a photograph has."""
    rng = random.Random(seed)
    small = Image.new("RGB", (16, 12))
    small.putdata([tuple(rng.randrange(40, 230) for _ in range(3)) for _ in range(16 * 12)])
    im = small.resize((width, height), Image.BICUBIC)
    shapes = Image.new("RGB", (width // 8, height // 8), (0, 0, 0))
    draw = ImageDraw.Draw(shapes)
    for _ in range(40):
        x, y = rng.randrange(shapes.width), rng.randrange(shapes.height)
        r = rng.randrange(10, shapes.width // 6)
        draw.ellipse((x - r, y - r, x + r, y + r), fill=tuple(rng.randrange(256) for _ in range(3)))
    shapes = shapes.filter(ImageFilter.GaussianBlur(3)).resize((width, height), Image.BILINEAR)
    im = Image.blend(im, shapes, 0.5)
    grain = Image.effect_noise((width, height), 24).convert("RGB")
    im = Image.blend(im, grain, 0.12)
    im.save(path, quality=90)


def measure(command):
    """(CPU seconds, wall seconds, peak MiB, exit status) of one run."""
    start = time.perf_counter()
    r = subprocess.run(["/usr/bin/time", "-f", "%U %S %M"] + command, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    user, system, kib = r.stderr.split()[-3:]
    return float(user) + float(system), wall, int(kib) / 1024, r.returncode


def medians(command, runs):
    results = [measure(command) for _ in range(runs)]
    return (statistics.median(r[0] for r in results), statistics.median(r[1] for r in results),
            max(r[2] for r in results), results[0][3])


def line(name, figures, goal=""):
    cpu, wall, mib, status = figures
    print(f"  {name:<34} CPU {cpu:7.3f} s  wall {wall:7.3f} s  peak {mib:7.1f} MiB  exit {status}  {goal}")


def verdict(ok):
    return "met" if ok else "missed"


def pieces(html):
    """Each piece of the art in order: its colour, or None for paper."""
    art = html[html.index("<pre"):html.index("</pre>")]
    art = art[art.index(">") + 1:]
    out = []
    for colour, text, plain in re.findall(r'<span style="color:(#[0-9a-fA-F]{6})">([^<]*)</span>|([^<\n])', art):
        out += [colour] * len(text) if colour else [None]
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cli", default=os.path.join(ROOT, "build-bench", "app", "charart-cli"))
    ap.add_argument("--before", help="an older charart-cli to compare with")
    ap.add_argument("--chafa", default=shutil.which("chafa"))
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    cli = os.path.abspath(args.cli)
    before = os.path.abspath(args.before) if args.before else None
    summary = []
    with tempfile.TemporaryDirectory() as folder:
        twelve = os.path.join(folder, "photo-12mp.jpg")
        sixty_four = os.path.join(folder, "photo-64mp.jpg")
        photo(twelve, 4000, 3000)
        photo(sixty_four, 8000, 8000)
        makers = crafted_makers()
        flood = os.path.join(folder, "jpeg-progressive-scan-flood.jpg")
        with open(flood, "wb") as f:
            f.write(makers.progressive_scan_flood(10000))
        canvas = os.path.join(folder, "webp-animation-huge-canvas.webp")
        with open(canvas, "wb") as f:
            f.write(makers.webp_huge_canvas())
        print(f"photographs: 12 MP {os.path.getsize(twelve) >> 10} KiB, 64 MP {os.path.getsize(sixty_four) >> 10} KiB; "
              f"scan flood {os.path.getsize(flood) >> 10} KiB, huge canvas {os.path.getsize(canvas)} bytes\n")

        fit = ["--fit", "-w", "120", "--ink", "picture", "--format", "html", "-b"]
        print("--fit -w 120 --ink picture --format html -b PHOTO '' (12 MP JPEG)")
        now = medians([cli] + fit + [twelve, ""], args.runs)
        line("this build", now)
        if before:
            then = medians([before] + fit + [twelve, ""], args.runs)
            line("before", then)
            ok = now[0] <= 0.4 * then[0]
            print(f"  CPU time {now[0] / then[0]:.2f}x of before   goal <= 0.4x: {verdict(ok)}")
            summary.append(f"12 MP fitted: CPU {now[0] / then[0]:.2f}x of before (goal <= 0.4x) {verdict(ok)}")
        ok = now[2] <= 16
        print(f"  peak {now[2]:.1f} MiB   goal <= 16 MiB: {verdict(ok)}\n")
        summary.append(f"12 MP fitted: peak {now[2]:.1f} MiB (goal <= 16 MiB) {verdict(ok)}")

        print("the same on a 64 MP JPEG")
        big = medians([cli] + fit + [sixty_four, ""], max(1, args.runs // 2))
        line("this build", big)
        if before:
            line("before", medians([before] + fit + [sixty_four, ""], 1))
        ok = big[2] <= 64
        print(f"  peak {big[2]:.1f} MiB   goal <= 64 MiB: {verdict(ok)}\n")
        summary.append(f"64 MP fitted: peak {big[2]:.1f} MiB (goal <= 64 MiB) {verdict(ok)}")

        if args.chafa:
            print("chafa -s 80 on the 12 MP JPEG")
            peer = medians([args.chafa, "-s", "80", "--animate", "off", twelve], args.runs)
            line("chafa", peer)
            ok = peer[0] >= 3 * now[0]
            print(f"  chafa takes {peer[0] / now[0]:.1f}x charart's CPU time ({peer[1] / now[1]:.1f}x its wall time)"
                  f"   goal >= 3x: {verdict(ok)}\n")
            summary.append(f"chafa -s 80: {peer[0] / now[0]:.1f}x charart's CPU time (goal >= 3x) {verdict(ok)}")
        else:
            print("chafa not found: apt-get install chafa\n")

        for name, path in (("1 MB progressive JPEG, 10,000 scans over 8192 x 8192", flood),
                           ("204-byte animated WebP, 8192 x 8192 canvas", canvas)):
            print(name + " (--fit -w 120 -b FILE '')")
            line("this build", measure([cli, "--fit", "-w", "120", "-b", path, ""]))
            if before:
                line("before", measure([before, "--fit", "-w", "120", "-b", path, ""]))
            print()

        if before:
            # The old build decodes at full size and scales; this one decodes
            # at a DCT scale first. Same pieces, and the colours how far apart.
            print("art from a full-size decode (before) against a scaled decode (this build), 12 MP JPEG")
            for width in (40, 80, 120, 240):
                text = ["--fit", "-w", str(width), "--threshold", "60", "-b", twelve, ""]
                a = subprocess.run([before] + text, capture_output=True, text=True).stdout
                b = subprocess.run([cli] + text, capture_output=True, text=True).stdout
                changed = sum(x != y for x, y in zip(a, b)) + abs(len(a) - len(b))
                html = ["--fit", "-w", str(width), "--ink", "picture", "--format", "html", "-b", twelve, ""]
                pa = pieces(subprocess.run([before] + html, capture_output=True, text=True).stdout)
                pb = pieces(subprocess.run([cli] + html, capture_output=True, text=True).stdout)
                both = [(x, y) for x, y in zip(pa, pb) if x and y]
                diffs = [max(abs(int(x[i:i + 2], 16) - int(y[i:i + 2], 16)) for i in (1, 3, 5)) for x, y in both]
                print(f"  -w {width:<4} --threshold 60: {changed} of {len(a.replace(chr(10), ''))} pieces differ;"
                      f"  --ink picture: {sum((x is None) != (y is None) for x, y in zip(pa, pb))} pieces change"
                      f" between ink and paper, {sum(d > 0 for d in diffs)} of {len(diffs)} colours differ,"
                      f" largest by {max(diffs, default=0)}, mean {statistics.mean(diffs) if diffs else 0:.2f}")
            print()
    print("summary")
    for s in summary:
        print("  " + s)


if __name__ == "__main__":
    main()
