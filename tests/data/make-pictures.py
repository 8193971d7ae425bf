#!/usr/bin/python3
"""Writes the picture fixtures in good/ and bad/ (see PICTURES.md).

Run from this folder with Debian's python3 (python3-pil); the files are
checked in, so this only needs running to change them.
"""

import struct
import zlib

from PIL import Image, ImageDraw


def drawing():
    """A 48 x 40 drawing in a few flat colours, with a grey ramp for
    thresholds: every format below holds it exactly, JPEG aside."""
    im = Image.new("RGB", (48, 40), "white")
    d = ImageDraw.Draw(im)
    d.ellipse((4, 4, 27, 27), fill=(200, 30, 30))
    d.rectangle((22, 2, 45, 13), fill=(0, 0, 0))
    d.polygon([(30, 38), (46, 20), (46, 38)], fill=(20, 90, 220))
    for i in range(8):
        d.rectangle((2 + 3 * i, 31, 4 + 3 * i, 37), fill=(32 * i,) * 3)
    return im


def transparent():
    """24 x 8 in four bands of six columns, each half light blue and half
    black: alpha 0, 100, 160 and 255."""
    im = Image.new("RGBA", (24, 8))
    for band, alpha in enumerate((0, 100, 160, 255)):
        for x in range(6 * band, 6 * band + 6):
            for y in range(8):
                im.putpixel((x, y), (0, 0, 0, alpha) if y < 4 else (120, 200, 255, alpha))
    return im


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def main():
    im = drawing()
    im.save("good/picture.bmp")
    im.save("good/picture.ppm")
    im.save("good/picture.png")
    im.save("good/picture.gif", interlace=0)
    im.save("good/picture-interlaced.gif", interlace=1)
    im.save("good/picture.webp", lossless=True)
    im.save("good/picture.jpg", quality=92)
    # Two frames, the drawing first: only the first is read.
    later = Image.new("RGB", im.size, "black")
    im.save("good/animated.gif", save_all=True, append_images=[later], duration=100)
    im.save("good/animated.webp", save_all=True, append_images=[later], duration=100, lossless=True)

    t = transparent()
    t.save("good/transparent.png")
    t.save("good/transparent.webp", lossless=True)
    # GIF has one transparent index: the first two bands' pixels.
    g = Image.new("P", t.size)
    g.putpalette([255, 0, 255, 0, 0, 0, 120, 200, 255] + [0] * (253 * 3))
    for x in range(t.width):
        for y in range(t.height):
            r, gr, b, a = t.getpixel((x, y))
            g.putpixel((x, y), 0 if a < 128 else (1 if r == 0 else 2))
    g.save("good/transparent.gif", transparency=0)

    png = open("good/picture.png", "rb").read()
    idat = png.index(b"IDAT")
    length = struct.unpack(">I", png[idat - 4 : idat])[0]
    crc = idat + 4 + length
    open("bad/png-bad-crc.png", "wb").write(png[:crc] + bytes([png[crc] ^ 0xFF]) + png[crc + 1 :])
    open("bad/png-truncated-idat.png", "wb").write(png[: idat + 4 + length // 2])
    ihdr = struct.pack(">IIBBBBB", 20000, 20000, 8, 2, 0, 0, 0)
    open("bad/png-too-many-pixels.png", "wb").write(
        b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(b"\0")) + chunk(b"IEND", b"")
    )

    jpeg = open("good/picture.jpg", "rb").read()
    open("bad/jpeg-truncated-header.jpg", "wb").write(jpeg[:100])
    sos = jpeg.index(b"\xff\xda")
    open("bad/jpeg-cut-in-scan.jpg", "wb").write(jpeg[: sos + (len(jpeg) - sos) // 2])

    gif = open("good/picture.gif", "rb").read()
    packed = gif[10]
    table = 3 << ((packed & 7) + 1) if packed & 0x80 else 0
    open("bad/gif-no-image.gif", "wb").write(gif[: 13 + table] + b";")
    open("bad/gif-truncated-lzw.gif", "wb").write(gif[: len(gif) * 2 // 3])

    webp = open("good/picture.webp", "rb").read()
    open("bad/webp-bad-riff-size.webp", "wb").write(webp[:4] + struct.pack("<I", 4) + webp[8:])
    open("bad/webp-truncated.webp", "wb").write(webp[: len(webp) // 2])


main()
