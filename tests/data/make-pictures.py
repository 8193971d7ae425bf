#!/usr/bin/python3
"""Writes the picture fixtures in good/ and bad/ (see PICTURES.md).

Run from this folder with Debian's python3 (python3-pil; the YCCK JPEG also
needs libturbojpeg0); the files are checked in, so this only needs running
to change them. bench/pictures.py imports the crafted files' makers to
write larger ones.
"""

import ctypes
import ctypes.util
import io
import shutil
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


def segment(marker, data):
    return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data


def progressive_scan_flood(scans, side=8192):
    """A progressive grey JPEG of side x side pixels whose only content is
    one AC scan, an end-of-block run over every block, repeated `scans`
    times: about 130 bytes a scan, each a pass over the whole frame."""
    dqt = segment(0xDB, b"\0" + b"\1" * 64)
    sof2 = segment(0xC2, struct.pack(">BHHB", 8, side, side, 1) + b"\x01\x11\x00")
    # One AC code, "0", for EOB14: a run of 2^14 blocks and 14 more bits.
    dht = segment(0xC4, b"\x10" + b"\x01" + b"\0" * 15 + b"\xe0")
    sos = segment(0xDA, b"\x01\x01\x00\x01\x3f\x00")
    runs = (side // 8) ** 2 // 2**14
    data = bytes(runs * 15 // 8) + (b"\x7f" if runs * 15 % 8 else b"")
    return b"\xff\xd8" + dqt + sof2 + dht + (sos + data) * scans + b"\xff\xd9"


def riff_chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + (b"\0" if len(data) & 1 else b"")


def webp_huge_canvas(side=8192):
    """An animated WebP whose canvas is side x side and whose one frame is a
    single lossless pixel in its middle."""
    one = io.BytesIO()
    Image.new("RGBA", (1, 1), (200, 30, 30, 255)).save(one, "WEBP", lossless=True)
    vp8l = one.getvalue()[12:]
    u24 = lambda v: struct.pack("<I", v)[:3]
    vp8x = riff_chunk(b"VP8X", bytes([0x12, 0, 0, 0]) + u24(side - 1) + u24(side - 1))
    anim = riff_chunk(b"ANIM", b"\0\0\0\0" + struct.pack("<H", 0))
    anmf = riff_chunk(b"ANMF", u24(side // 4) + u24(side // 4) + u24(0) + u24(0) + u24(100) + b"\0" + vp8l)
    body = b"WEBP" + vp8x + anim + anmf
    return b"RIFF" + struct.pack("<I", len(body)) + body


def png_16_bit(colour_type, pixel, size=(4, 3)):
    """A 16-bit PNG without gAMA or sRGB, every pixel `pixel` (16-bit
    samples)."""
    width, height = size
    ihdr = struct.pack(">IIBBBBB", width, height, 16, colour_type, 0, 0, 0)
    row = b"\0" + struct.pack(">" + "H" * len(pixel), *pixel) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(row * height))
            + chunk(b"IEND", b""))


def upright():
    """32 x 16, unlike itself under any turn or mirror: red on the left,
    black top right, blue bottom right; flat 8 x 8 blocks for JPEG."""
    im = Image.new("RGB", (32, 16), (200, 30, 30))
    ImageDraw.Draw(im).rectangle((16, 0, 31, 7), fill=(0, 0, 0))
    ImageDraw.Draw(im).rectangle((16, 8, 31, 15), fill=(20, 90, 220))
    return im


# What Pillow's exif_transpose() does for each orientation; stored is the
# inverse, so that turning it as the tag says gives upright() back.
TURN_BACK = {1: None, 2: Image.FLIP_LEFT_RIGHT, 3: Image.ROTATE_180, 4: Image.FLIP_TOP_BOTTOM,
             5: Image.TRANSPOSE, 6: Image.ROTATE_90, 7: Image.TRANSVERSE, 8: Image.ROTATE_270}


def oriented(orientation):
    exif = Image.Exif()
    exif[0x0112] = orientation
    im = upright()
    if TURN_BACK[orientation] is not None:
        im = im.transpose(TURN_BACK[orientation])
    assert Image.open(io.BytesIO(save(im, "PNG", exif=exif.tobytes()))).getexif()[0x0112] == orientation
    return im, exif.tobytes()


def save(im, form, **options):
    out = io.BytesIO()
    im.save(out, form, **options)
    return out.getvalue()


def without_app14(jpeg):
    at = jpeg.index(b"\xff\xee")
    length = struct.unpack(">H", jpeg[at + 2 : at + 4])[0]
    return jpeg[:at] + jpeg[at + 2 + length :]


def ycck_jpeg(cmyk):
    """TurboJPEG writes a CMYK picture as YCCK, with Adobe's marker; Pillow
    cannot."""
    tj = ctypes.CDLL(ctypes.util.find_library("turbojpeg") or "libturbojpeg.so.0")
    tj.tjInitCompress.restype = ctypes.c_void_p
    handle = ctypes.c_void_p(tj.tjInitCompress())
    buffer = ctypes.POINTER(ctypes.c_ubyte)()
    size = ctypes.c_ulong(0)
    pixels = cmyk.tobytes()
    TJPF_CMYK, TJSAMP_444 = 11, 0
    if tj.tjCompress2(handle, pixels, cmyk.width, 0, cmyk.height, TJPF_CMYK, ctypes.byref(buffer),
                      ctypes.byref(size), TJSAMP_444, 100, 0) != 0:
        raise RuntimeError("tjCompress2 failed")
    data = ctypes.string_at(buffer, size.value)
    tj.tjFree(buffer)
    tj.tjDestroy(handle)
    return data


def cmyk_picture():
    """Four flat 8 x 8 inks side by side: cyan, magenta with some black,
    yellow, and a grey of black alone (as ink amounts, 255 full)."""
    im = Image.new("CMYK", (32, 8))
    for i, ink in enumerate(((255, 0, 0, 0), (0, 200, 0, 60), (0, 0, 255, 0), (0, 0, 0, 128))):
        ImageDraw.Draw(im).rectangle((8 * i, 0, 8 * i + 7, 7), fill=ink)
    return im


def ppm(im):
    return b"P6\n%d %d\n255\n" % im.size + im.convert("RGB").tobytes()


def crafted():
    """The files each named after the fault it once caused."""
    open("bad/jpeg-progressive-scan-flood.jpg", "wb").write(progressive_scan_flood(110))
    open("bad/webp-animation-huge-canvas.webp", "wb").write(webp_huge_canvas())
    open("good/png-16-bit-grey-without-gamma.png", "wb").write(png_16_bit(0, (0x8080,)))
    open("good/png-16-bit-rgba-without-gamma.png", "wb").write(png_16_bit(6, (0x8080, 0x4000, 0xC0FF, 0xFFFF)))

    upright().save("good/upright.ppm")
    for orientation in range(1, 9):
        im, exif = oriented(orientation)
        im.save("good/exif-orientation-%d.png" % orientation, exif=exif)
    im, exif = oriented(6)
    im.save("good/jpeg-exif-orientation-6.jpg", quality=95, subsampling=0, exif=exif)
    im.save("good/webp-exif-orientation-6.webp", lossless=True, exif=exif)

    # Pillow writes CMYK inverted, with Adobe's marker, as Photoshop does,
    # and reads it back as colours the same way.
    cmyk = cmyk_picture()
    adobe = save(cmyk, "JPEG", quality=100)
    open("good/jpeg-cmyk-adobe.jpg", "wb").write(adobe)
    open("good/jpeg-cmyk-adobe.ppm", "wb").write(ppm(Image.open(io.BytesIO(adobe))))
    ycck = ycck_jpeg(Image.eval(cmyk, lambda v: 255 - v))
    open("good/jpeg-ycck-adobe.jpg", "wb").write(ycck)
    open("good/jpeg-ycck-adobe.ppm", "wb").write(ppm(Image.open(io.BytesIO(ycck))))
    # Without the marker the stored values are ink amounts as they stand.
    plain = without_app14(adobe)
    open("good/jpeg-cmyk-without-adobe.jpg", "wb").write(plain)
    open("good/jpeg-cmyk-without-adobe.ppm", "wb").write(ppm(Image.eval(cmyk, lambda v: 255 - v)))

    for name in ("bad/jpeg-progressive-scan-flood.jpg", "bad/webp-animation-huge-canvas.webp",
                 "good/png-16-bit-rgba-without-gamma.png", "good/exif-orientation-6.png",
                 "good/jpeg-exif-orientation-6.jpg", "good/webp-exif-orientation-6.webp",
                 "good/jpeg-cmyk-adobe.jpg", "good/jpeg-ycck-adobe.jpg", "good/jpeg-cmyk-without-adobe.jpg"):
        shutil.copy(name, "../../fuzz/seeds/fuzz_picture_reader/" + name.split("/")[1])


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

    crafted()


if __name__ == "__main__":
    main()
