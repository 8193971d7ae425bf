"""Photographs and drawings made with Pillow for the tone tests and the
screenshots, and the tone error that judges art against its picture.

The photographs are made, not taken: smooth light, soft edges and grain,
as a camera gives them, in a few kilobytes of code instead of fixtures.
"""

import math
import random

from PIL import Image, ImageDraw, ImageFilter

INK, PAPER = "■", "\u3000"


def _grain(picture, amount, seed):
    """Adds Gaussian grain of `amount` levels to every channel."""
    rng = random.Random(seed)
    pixels = [tuple(max(0, min(255, round(c + rng.gauss(0, amount)))) for c in p) for p in picture.getdata()]
    grained = Image.new("RGB", picture.size)
    grained.putdata(pixels)
    return grained


def _vertical_gradient(size, top, bottom):
    width, height = size
    picture = Image.new("RGB", size)
    draw = ImageDraw.Draw(picture)
    for y in range(height):
        t = y / max(1, height - 1)
        draw.line([(0, y), (width, y)], fill=tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
    return picture


def _shaded_ellipse(picture, box, centre_colour, edge_colour, steps=24):
    """An ellipse lit from its upper left: concentric rings from the edge
    colour to the centre colour."""
    draw = ImageDraw.Draw(picture)
    left, top, right, bottom = box
    for i in range(steps):
        t = i / (steps - 1)
        inset_x = (right - left) / 2 * t * 0.9
        inset_y = (bottom - top) / 2 * t * 0.9
        shift_x = -(right - left) * 0.08 * t
        shift_y = -(bottom - top) * 0.08 * t
        colour = tuple(round(e + (c - e) * t) for c, e in zip(centre_colour, edge_colour))
        draw.ellipse([left + inset_x + shift_x, top + inset_y + shift_y,
                      right - inset_x + shift_x, bottom - inset_y + shift_y], fill=colour)


def portrait():
    """A head and shoulders against a wall, with eyes, brows and a mouth
    that a plain threshold loses."""
    size = (240, 300)
    picture = _vertical_gradient(size, (96, 110, 130), (190, 196, 204))
    draw = ImageDraw.Draw(picture)
    draw.polygon([(20, 300), (40, 245), (120, 222), (200, 245), (220, 300)], fill=(52, 58, 80))
    draw.rectangle([100, 190, 140, 235], fill=(200, 160, 130))
    _shaded_ellipse(picture, (58, 28, 182, 120), (58, 42, 34), (28, 20, 16))
    _shaded_ellipse(picture, (68, 58, 172, 212), (238, 206, 180), (170, 122, 96))
    draw = ImageDraw.Draw(picture)
    for x in (95, 145):
        draw.arc([x - 18, 96, x + 18, 116], 200, 340, fill=(60, 40, 30), width=4)
        draw.ellipse([x - 14, 112, x + 14, 128], fill=(245, 245, 240))
        draw.ellipse([x - 7, 113, x + 7, 127], fill=(70, 50, 35))
        draw.ellipse([x - 3, 117, x + 3, 123], fill=(10, 10, 10))
    draw.line([(120, 125), (113, 158), (124, 162)], fill=(160, 110, 90), width=3)
    draw.chord([96, 166, 144, 192], 0, 180, fill=(150, 60, 60))
    picture = picture.filter(ImageFilter.GaussianBlur(1.6))
    return _grain(picture, 9, 1)


def landscape():
    """Sky, sun, hills and a lake: wide soft gradients and a few edges."""
    size = (320, 210)
    picture = _vertical_gradient(size, (60, 110, 190), (235, 215, 190))
    draw = ImageDraw.Draw(picture)
    for r in range(40, 12, -2):
        glow = round(255 - (r - 12) * 2)
        draw.ellipse([230 - r, 50 - r, 230 + r, 50 + r], fill=(255, glow, round(glow * 0.7)))
    rng = random.Random(7)
    for layer, (shade, base) in enumerate([((120, 120, 140), 110), ((70, 90, 70), 130), ((35, 60, 40), 150)]):
        points = [(0, 210)]
        for x in range(0, 321, 16):
            points.append((x, base - 30 * math.sin(x / (45 + 20 * layer) + layer) - rng.uniform(0, 14)))
        points.append((320, 210))
        draw.polygon(points, fill=shade)
    lake = _vertical_gradient((320, 45), (90, 120, 170), (30, 50, 90))
    picture.paste(lake, (0, 165))
    picture = picture.filter(ImageFilter.GaussianBlur(1.2))
    return _grain(picture, 7, 2)


def still_life():
    """A dark vase and a pale bowl on a table, lit from one side: large
    areas of middle tones."""
    size = (280, 220)
    picture = Image.new("RGB", size)
    draw = ImageDraw.Draw(picture)
    for x in range(size[0]):
        t = x / (size[0] - 1)
        draw.line([(x, 0), (x, 150)], fill=(round(200 - 130 * t), round(180 - 120 * t), round(150 - 100 * t)))
    _shaded_ellipse(picture, (-40, 130, 320, 260), (150, 105, 70), (90, 60, 40))
    _shaded_ellipse(picture, (50, 40, 130, 175), (110, 70, 120), (40, 20, 50))
    draw = ImageDraw.Draw(picture)
    draw.rectangle([78, 20, 102, 60], fill=(60, 35, 70))
    _shaded_ellipse(picture, (150, 120, 260, 175), (240, 236, 228), (170, 160, 150))
    picture = picture.filter(ImageFilter.GaussianBlur(2.0))
    return _grain(picture, 8, 3)


def night_street():
    """A low-key photograph: a street at night, nearly all of it in the
    darkest quarter, with lit windows, a lamp and its pool of light."""
    size = (300, 220)
    picture = _vertical_gradient(size, (8, 10, 22), (30, 28, 34))
    draw = ImageDraw.Draw(picture)
    draw.polygon([(0, 220), (0, 60), (90, 40), (110, 220)], fill=(22, 20, 26))
    draw.polygon([(190, 220), (200, 30), (300, 50), (300, 220)], fill=(18, 18, 24))
    rng = random.Random(11)
    for _ in range(14):
        x, y = rng.choice([(rng.randrange(10, 90), rng.randrange(70, 190)), (rng.randrange(210, 290),
                                                                              rng.randrange(60, 190))])
        draw.rectangle([x, y, x + 9, y + 12], fill=(rng.randrange(90, 170), rng.randrange(70, 130), 40))
    for r in range(60, 4, -4):
        glow = round(20 + (60 - r) * 1.6)
        draw.ellipse([150 - r * 1.4, 200 - r * 0.5, 150 + r * 1.4, 200 + r * 0.5], fill=(glow, glow - 6, glow - 14))
    draw.line([(150, 200), (150, 80)], fill=(40, 40, 45), width=4)
    draw.ellipse([140, 70, 160, 88], fill=(230, 210, 150))
    picture = picture.filter(ImageFilter.GaussianBlur(1.4))
    return _grain(picture, 4, 4)


def grey_portrait():
    """A black-and-white photograph: the portrait's shading in grey only,
    one channel, as a scan or a monochrome camera gives it."""
    return portrait().convert("L")


def circuit():
    """A close-up of a circuit board: fine traces and chips on green, small
    detail that a chat's width turns into a checkerboard."""
    size = (320, 240)
    picture = _vertical_gradient(size, (20, 80, 40), (30, 100, 55))
    draw = ImageDraw.Draw(picture)
    rng = random.Random(5)
    for _ in range(40):
        y = rng.randrange(0, 240)
        x0 = rng.randrange(0, 200)
        draw.line([(x0, y), (x0 + rng.randrange(40, 120), y)], fill=(190, 170, 90), width=2)
    for x, y, w, h in ((40, 40, 90, 60), (180, 120, 100, 70), (60, 150, 50, 50)):
        draw.rectangle([x, y, x + w, y + h], fill=(25, 25, 28))
        for k in range(x + 4, x + w, 8):
            draw.rectangle([k, y - 5, k + 3, y], fill=(200, 200, 200))
            draw.rectangle([k, y + h, k + 3, y + h + 5], fill=(200, 200, 200))
    picture = picture.filter(ImageFilter.GaussianBlur(1.0))
    return _grain(picture, 6, 6)


PHOTOGRAPHS = {"portrait": portrait, "landscape": landscape, "still-life": still_life}
# Photographs for the grey and dark cases and for braille's detail.
MORE_PHOTOGRAPHS = {"night-street": night_street, "grey-portrait": grey_portrait, "circuit": circuit}


def logo(width=120):
    """A flat drawing: a navy disc, a yellow star and black lettering on
    white, no smoothing, so every pixel is one of four colours."""
    height = width * 3 // 4
    picture = Image.new("RGB", (width, height), (255, 255, 255))
    draw = ImageDraw.Draw(picture)
    r = height * 0.4
    cx, cy = width * 0.35, height * 0.45
    draw.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(20, 30, 110))
    star = []
    for k in range(10):
        radius = r * (0.8 if k % 2 == 0 else 0.35)
        angle = -math.pi / 2 + k * math.pi / 5
        star.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    draw.polygon(star, fill=(250, 200, 40))
    draw.rectangle([width * 0.72, height * 0.15, width * 0.9, height * 0.8], fill=(0, 0, 0))
    draw.text((4, height - 12), "LOGO", fill=(0, 0, 0))
    return picture


def disc(size=100, radius=30):
    """A black disc on white, with smooth edges."""
    scale = 4
    picture = Image.new("L", (size * scale, size * scale), 255)
    c = size * scale / 2
    ImageDraw.Draw(picture).ellipse([c - radius * scale, c - radius * scale, c + radius * scale,
                                     c + radius * scale], fill=0)
    return picture.resize((size, size), Image.BOX).convert("RGB")


def art_grid(text, ink=INK, paper=PAPER):
    """The art's rows as tones, a piece a value: ink 0, paper 1."""
    grid = []
    for line in text.splitlines():
        row = []
        while line:
            if line.startswith(ink):
                row.append(0.0)
                line = line[len(ink):]
            elif line.startswith(paper):
                row.append(1.0)
                line = line[len(paper):]
            else:
                raise ValueError("a piece that is neither ink nor paper: %r" % line[:8])
        grid.append(row)
    return grid


def dots_grid(text):
    """Braille art's dots as tones, a dot a value: raised 0, lowered 1."""
    rows = text.splitlines()
    grid = []
    for line in rows:
        block = [[1.0] * (2 * len(line)) for _ in range(4)]
        for x, c in enumerate(line):
            pattern = ord(c) - 0x2800
            if not 0 <= pattern < 256:
                raise ValueError("not a braille pattern: %r" % c)
            for bit, (dx, dy) in enumerate(((0, 0), (0, 1), (0, 2), (1, 0), (1, 1), (1, 2), (0, 3), (1, 3))):
                if pattern >> bit & 1:
                    block[dy][2 * x + dx] = 0.0
        grid.extend(block)
    return grid


def photo_grid(picture, width, height):
    """The picture's luma at the art's size, 0 to 1, each piece the mean of
    the pixels it covers."""
    small = picture.convert("L").resize((width, height), Image.BOX)
    values = list(small.getdata())
    return [[values[y * width + x] / 255 for x in range(width)] for y in range(height)]


def _blurred(grid, sigma=1.0):
    """A Gaussian blur of `sigma` pieces (to three σ each way), the edge
    pieces repeated past the edge."""
    reach = math.ceil(3 * sigma)
    kernel = [math.exp(-d * d / (2 * sigma * sigma)) for d in range(-reach, reach + 1)]
    kernel = [k / sum(kernel) for k in kernel]
    height, width = len(grid), len(grid[0])

    def along(rows, w, h):
        return [[sum(k * rows[y][min(max(x + d - reach, 0), w - 1)] for d, k in enumerate(kernel)) for x in range(w)]
                for y in range(h)]

    across = along(grid, width, height)
    transposed = [list(column) for column in zip(*across)]
    return [list(row) for row in zip(*along(transposed, height, width))]


def tone_error(art, photo, sigma=1.0):
    """The mean absolute difference between the two grids, each blurred by
    `sigma` pieces: how far the art's tone strays from the picture's."""
    a, p = _blurred(art, sigma), _blurred(photo, sigma)
    cells = [abs(u - v) for ra, rp in zip(a, p) for u, v in zip(ra, rp)]
    return sum(cells) / len(cells)
