#!/usr/bin/python3
"""Photographs as charart-cli makes them art, measured: the tone error of
--fit with and without --levels auto, and braille art's detail.

    bench/photos.py [--cli CLI]

Tone error is the measure of tests/tone.py: the art against the photo at a
piece a pixel, both blurred by one piece (Gaussian σ), mean absolute
difference of tones 0 to 1, at -w 80 (40 pieces of ■ and U+3000). Detail
is braille art's dots as pixels (raised = ink) against the photo scaled to
the same grid of dots, both blurred by 1.5 dots, at -w 30 and -w 40; and
for comparison ■ art at as many pieces across as the braille art has
characters, each piece 2 x 2 dots. The photographs are tests/tone_pictures.py's, made with
Pillow, grey and low-key ones among them. Nothing fails: each figure is
printed with its goal.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
import tone_pictures  # noqa: E402
from tone_pictures import art_grid, dots_grid, photo_grid, tone_error  # noqa: E402


def run(cli, *arguments):
    return subprocess.run([cli, *arguments], capture_output=True, check=True, env=dict(os.environ, LC_ALL="C.UTF-8"),
                          timeout=120).stdout.decode()


def fitted_height(picture, width):
    return max(1, int(picture.height * width / picture.width + 0.5))


def pieces_error(cli, path, *options, sigma=1.0):
    """The tone error of ■ art, the grid cropped to the picture's rows."""
    art = art_grid(run(cli, "--fit", *options, "-b", path, ""))
    picture = Image.open(path)
    height = fitted_height(picture, len(art[0]))
    return tone_error(art[:height], photo_grid(picture, len(art[0]), height), sigma)


def dots_error(cli, path, *options):
    """Braille art's dots against the photo on the same grid, σ 1.5 dots."""
    text = run(cli, "--fit", "--dots", *options, "-b", path, "")
    grid = dots_grid(text)
    picture = Image.open(path)
    height = fitted_height(picture, len(grid[0]))
    return tone_error(grid[:height], photo_grid(picture, len(grid[0]), height), 1.5), len(text.splitlines()[0])


def square_pieces_error(cli, path, characters):
    """■ art as many pieces across as braille art has characters, each
    piece 2 x 2 dots (■ is as tall as it is wide), against the photo on that
    grid of dots, σ 1.5 dots."""
    art = art_grid(run(cli, "--fit", "-w", str(2 * characters), "-b", path, ""))
    picture = Image.open(path)
    height = fitted_height(picture, len(art[0]))
    grid = [[v for v in row for _ in range(2)] for row in art[:height] for _ in range(2)]
    return tone_error(grid, photo_grid(picture, len(grid[0]), len(grid)), 1.5)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cli", default=os.path.join(ROOT, "build", "app", "charart-cli"))
    a = ap.parse_args()
    makers = dict(tone_pictures.PHOTOGRAPHS, **tone_pictures.MORE_PHOTOGRAPHS)
    with tempfile.TemporaryDirectory() as folder:
        paths = {}
        for name, make in makers.items():
            paths[name] = os.path.join(folder, name + ".png")
            make().save(paths[name])
        print("tone error at -w 80, goal <= 0.05:      default  --levels auto")
        for name, path in paths.items():
            print(f"  {name:14} {pieces_error(a.cli, path, '-w', '80'):27.3f}"
                  f"  {pieces_error(a.cli, path, '-w', '80', '--levels', 'auto'):12.3f}")
        print("braille detail, goal <= 0.03:   -w 30   -w 40   ■ at 30 and 40 pieces   --chat phone characters")
        for name, path in paths.items():
            d30, _ = dots_error(a.cli, path, "-w", "30")
            d40, _ = dots_error(a.cli, path, "-w", "40")
            s30 = square_pieces_error(a.cli, path, 30)
            s40 = square_pieces_error(a.cli, path, 40)
            _, phone = dots_error(a.cli, path, "--chat", "phone")
            print(f"  {name:14} {d30:14.3f} {d40:7.3f} {s30:9.3f} {s40:7.3f} {phone:18}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
