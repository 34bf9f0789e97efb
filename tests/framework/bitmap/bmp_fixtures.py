#!/usr/bin/python3
"""BMP fixtures for the bitmap tests, made and checked with Pillow.

  bmp_fixtures.py make DIR   writes <case>.bmp and <case>.txt (what Pillow reads) into DIR
  bmp_fixtures.py dump DIR   writes <name>.pil.txt for every <name>.bmp in DIR, as Pillow reads it
  bmp_fixtures.py png DIR    writes sample.png (RGBA) and sample.txt

A .txt holds "width height" and then one line "r g b index" per pixel, top row first
(index -1 for direct colour). Pillow writes 1-, 8-, 24- and 32-bit files itself; the 4-bit
and top-down files are repacked from its output here and accepted only when Pillow reads
them back pixel for pixel. The 16-bit file uses the palette-indexed layout (index high byte
first) that Pillow does not know; its expected values are the ones written.
"""
import os
import struct
import sys

from PIL import Image


def dump(im, path):
    rgb = im.convert("RGB")
    w, h = im.size
    with open(path, "w") as f:
        f.write("%d %d\n" % (w, h))
        for y in range(h):
            for x in range(w):
                r, g, b = rgb.getpixel((x, y))
                if im.mode in ("P", "L"):
                    idx = im.getpixel((x, y))
                elif im.mode == "1":
                    idx = 1 if im.getpixel((x, y)) else 0
                else:
                    idx = -1
                f.write("%d %d %d %d\n" % (r, g, b, idx))


def same_pixels(a, b):
    return a.size == b.size and list(a.convert("RGB").getdata()) == list(b.convert("RGB").getdata())


def parse(data):
    off = struct.unpack_from("<I", data, 10)[0]
    w, h = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    return off, w, h, bits


def row_bytes(w, bits):
    return ((bits * w + 7) // 8 + 3) // 4 * 4


def to_top_down(src, dst):
    data = open(src, "rb").read()
    off, w, h, bits = parse(data)
    rb = row_bytes(w, bits)
    rows = [data[off + r * rb: off + (r + 1) * rb] for r in range(h)]
    head = bytearray(data[:off])
    struct.pack_into("<i", head, 22, -h)
    open(dst, "wb").write(bytes(head) + b"".join(reversed(rows)))
    if not same_pixels(Image.open(src), Image.open(dst)):
        raise SystemExit("Pillow reads the top-down copy of %s differently" % src)


def header(w, h, bits, entries, image):
    off = 54 + 4 * entries
    return (b"BM" + struct.pack("<IHHI", off + image, 0, 0, off) +
            struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, image, 2835, 2835, entries, 0))


def write_4bit(src_p, dst):
    w, h = src_p.size
    pal = src_p.getpalette()[:16 * 3]
    rb = row_bytes(w, 4)
    rows = []
    for y in range(h - 1, -1, -1):  # bottom row first
        row = bytearray(rb)
        for x in range(w):
            v = src_p.getpixel((x, y))
            row[x // 2] |= (v << 4) if x % 2 == 0 else v
        rows.append(bytes(row))
    palette = b"".join(struct.pack("BBBB", pal[3 * i + 2], pal[3 * i + 1], pal[3 * i], 0) for i in range(16))
    open(dst, "wb").write(header(w, h, 4, 16, rb * h) + palette + b"".join(rows))
    back = Image.open(dst)
    if not same_pixels(src_p, back) or [back.getpixel((x, y)) for y in range(h) for x in range(w)] != \
            [src_p.getpixel((x, y)) for y in range(h) for x in range(w)]:
        raise SystemExit("Pillow reads the 4-bit file differently")


def write_16bit(dst, txt):
    w, h, entries = 5, 3, 300
    colours = [((i * 7) % 256, (i * 13) % 256, (i * 29) % 256) for i in range(entries)]
    rb = row_bytes(w, 16)
    index = [[(x * 61 + y * 97) % entries for x in range(w)] for y in range(h)]
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray(rb)
        for x in range(w):
            struct.pack_into(">H", row, 2 * x, index[y][x])
        rows.append(bytes(row))
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in colours)
    open(dst, "wb").write(header(w, h, 16, entries, rb * h) + palette + b"".join(rows))
    with open(txt, "w") as f:
        f.write("%d %d\n" % (w, h))
        for y in range(h):
            for x in range(w):
                r, g, b = colours[index[y][x]]
                f.write("%d %d %d %d\n" % (r, g, b, index[y][x]))


def make(out):
    def save(im, name):
        path = os.path.join(out, name + ".bmp")
        im.save(path, "BMP")
        dump(Image.open(path), os.path.join(out, name + ".txt"))
        to_top_down(path, os.path.join(out, name + "_td.bmp"))
        dump(Image.open(path), os.path.join(out, name + "_td.txt"))

    one = Image.new("1", (13, 5))
    for y in range(5):
        for x in range(13):
            one.putpixel((x, y), 255 if (x * 3 + y * 5) % 7 < 3 else 0)
    save(one, "bits1")

    pal = Image.new("P", (7, 6))
    palette = []
    for i in range(256):
        palette += [(i * 37) % 256, (i * 91) % 256, (255 - i) % 256]
    pal.putpalette(palette)
    for y in range(6):
        for x in range(7):
            pal.putpixel((x, y), (x * 40 + y * 11) % 256)
    save(pal, "bits8")

    grey = Image.new("L", (6, 4))
    for y in range(4):
        for x in range(6):
            grey.putpixel((x, y), x * 40 + y * 9)
    save(grey, "bits8grey")

    rgb = Image.new("RGB", (9, 4))
    for y in range(4):
        for x in range(9):
            rgb.putpixel((x, y), (x * 28, y * 60, (x * y * 13) % 256))
    save(rgb, "bits24")

    rgba = Image.new("RGBA", (5, 3))
    for y in range(3):
        for x in range(5):
            rgba.putpixel((x, y), (x * 50, 255 - y * 70, (x + y) * 30, 255))
    save(rgba, "bits32")

    p16 = Image.new("P", (11, 4))
    p16.putpalette([(i * 16) % 256 for i in range(16 * 3)] + [0] * (240 * 3))
    for y in range(4):
        for x in range(11):
            p16.putpixel((x, y), (x + 3 * y) % 16)
    write_4bit(p16, os.path.join(out, "bits4.bmp"))
    dump(Image.open(os.path.join(out, "bits4.bmp")), os.path.join(out, "bits4.txt"))
    to_top_down(os.path.join(out, "bits4.bmp"), os.path.join(out, "bits4_td.bmp"))
    dump(Image.open(os.path.join(out, "bits4.bmp")), os.path.join(out, "bits4_td.txt"))

    write_16bit(os.path.join(out, "bits16.bmp"), os.path.join(out, "bits16.txt"))
    to_top_down(os.path.join(out, "bits16.bmp"), os.path.join(out, "bits16_td.bmp"))
    open(os.path.join(out, "bits16_td.txt"), "w").write(open(os.path.join(out, "bits16.txt")).read())


def make_png(out):
    im = Image.new("RGBA", (7, 5))
    for y in range(5):
        for x in range(7):
            im.putpixel((x, y), (x * 36, y * 60, (x * y * 17) % 256, 255))
    im.save(os.path.join(out, "sample.png"), "PNG")
    dump(Image.open(os.path.join(out, "sample.png")), os.path.join(out, "sample.txt"))


def dump_all(folder):
    for name in sorted(os.listdir(folder)):
        if name.endswith(".bmp"):
            dump(Image.open(os.path.join(folder, name)), os.path.join(folder, name[:-4] + ".pil.txt"))


if __name__ == "__main__":
    modes = {"make": make, "dump": dump_all, "png": make_png}
    if len(sys.argv) != 3 or sys.argv[1] not in modes:
        raise SystemExit(__doc__)
    modes[sys.argv[1]](sys.argv[2])
