"""Small drawing layer over ImageMagick's `convert`: pictures are built as MVG command lists and
rendered in one call, written without time chunks so reruns give the same bytes. Also holds the
house palette, the fonts, a GIF writer (fixed palette layout for our GIF player) and a zip writer
with fixed timestamps."""

import os
import struct
import subprocess
import zipfile
import zlib

# Debian's ImageMagick (package imagemagick); KV_CONVERT names another convert.
CONVERT = os.environ.get("KV_CONVERT", "/usr/bin/convert")
if not os.path.exists(CONVERT):
    CONVERT = "convert"

# Soft pastel house palette.
PINK = "#FF8FAB"
PINK_DARK = "#E86A8C"
PINK_LIGHT = "#FFD3DE"
PEACH = "#FFB38A"
PEACH_LIGHT = "#FFE2CF"
MINT = "#7ED7C1"
MINT_DARK = "#4FB89F"
MINT_LIGHT = "#CFF3EA"
SKY = "#8CC8FF"
SKY_DARK = "#5AA6E8"
SKY_LIGHT = "#D6ECFF"
LAVENDER = "#B9A6FF"
LAVENDER_DARK = "#8F78E8"
LAVENDER_LIGHT = "#E6DEFF"
BUTTER = "#FFE08A"
BUTTER_DARK = "#F2C14E"
CREAM = "#FFF7F2"
INK = "#5A4E5C"
INK_SOFT = "#8E8290"
GREY = "#D9D2D6"
GREY_LIGHT = "#EFEAEC"
WHITE = "#FFFFFF"
SKIN = "#FFE0C7"
SKIN_SHADE = "#F6C9A8"
HAIR = "#7A4B3A"

FONT_BY_LANG = {
    "ko": "Noto-Sans-CJK-KR",
    "en": "NanumSquareRound-Bold",
    "zh": "Noto-Sans-CJK-SC",
    "jp": "Noto-Sans-CJK-JP",
}
BOLD_BY_LANG = {
    "ko": "Noto-Sans-CJK-KR-Bold",
    "en": "NanumSquareRound-Bold",
    "zh": "Noto-Sans-CJK-SC-Bold",
    "jp": "Noto-Sans-CJK-JP-Bold",
}
ROUND_BOLD = "NanumSquareRound-Bold"

PNG_DEFINES = ["-define", "png:exclude-chunks=date,time", "-define", "png:compression-level=9"]


def mvg_text(s):
    """Quotes a text for an MVG `text` primitive."""
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Pic:
    """One picture: a size and a list of MVG commands, drawn on a transparent (or given) ground."""

    def __init__(self, w, h, bg="none"):
        self.w, self.h, self.bg = w, h, bg
        self.ops = []
        self.post = []  # extra convert arguments applied after drawing

    def raw(self, s):
        self.ops.append(s)
        return self

    def style(self, fill="none", stroke="none", width=0):
        self.ops.append(f"fill '{fill}' stroke '{stroke}' stroke-width {width}")
        return self

    def rrect(self, x0, y0, x1, y1, r, fill, stroke="none", width=0):
        self.style(fill, stroke, width)
        self.ops.append(f"roundrectangle {x0},{y0} {x1},{y1} {r},{r}")
        return self

    def rect(self, x0, y0, x1, y1, fill, stroke="none", width=0):
        self.style(fill, stroke, width)
        self.ops.append(f"rectangle {x0},{y0} {x1},{y1}")
        return self

    def circle(self, cx, cy, r, fill, stroke="none", width=0):
        self.style(fill, stroke, width)
        self.ops.append(f"circle {cx},{cy} {cx + r},{cy}")
        return self

    def ellipse(self, cx, cy, rx, ry, fill, stroke="none", width=0, a0=0, a1=360):
        self.style(fill, stroke, width)
        self.ops.append(f"ellipse {cx},{cy} {rx},{ry} {a0},{a1}")
        return self

    def path(self, d, fill, stroke="none", width=0, join="round"):
        self.style(fill, stroke, width)
        self.ops.append(f"stroke-linejoin {join} stroke-linecap round")
        self.ops.append(f"path '{d}'")
        return self

    def line(self, x0, y0, x1, y1, stroke, width):
        self.style("none", stroke, width)
        self.ops.append("stroke-linecap round")
        self.ops.append(f"line {x0},{y0} {x1},{y1}")
        return self

    def poly(self, pts, fill, stroke="none", width=0):
        self.style(fill, stroke, width)
        self.ops.append("stroke-linejoin round")
        self.ops.append("polygon " + " ".join(f"{x},{y}" for x, y in pts))
        return self

    def text(self, cx, cy, s, size, fill=INK, font=ROUND_BOLD, stroke="none", width=0, anchor="c"):
        """Text centred at (cx, cy); anchor "w" puts its left edge at cx, "e" its right edge."""
        self.ops.append(f"font '{font}' font-size {size}")
        self.style(fill, stroke, width)
        if anchor == "c":
            self.ops.append("gravity Center")
            self.ops.append(f"text {cx - self.w / 2:.1f},{cy - self.h / 2:.1f} {mvg_text(s)}")
        elif anchor == "w":
            self.ops.append("gravity West")
            self.ops.append(f"text {cx:.1f},{cy - self.h / 2:.1f} {mvg_text(s)}")
        else:
            self.ops.append("gravity East")
            self.ops.append(f"text {self.w - cx:.1f},{cy - self.h / 2:.1f} {mvg_text(s)}")
        self.ops.append("gravity NorthWest")
        return self

    def image(self, x, y, w, h, path):
        """Composites another picture file scaled to w x h at (x, y)."""
        self.ops.append(f"image over {x},{y} {w},{h} '{path}'")
        return self

    def shadow(self, x0, y0, x1, y1, r, alpha=0.12, offset=4):
        self.rrect(x0, y0 + offset, x1, y1 + offset, r, f"rgba(90,60,80,{alpha})")
        return self

    def args(self):
        a = ["-size", f"{self.w}x{self.h}", f"xc:{self.bg}"]
        # MVG is passed as an argument; long lists are split to stay below the argument limit.
        chunk = []
        size = 0
        for op in self.ops:
            if size + len(op) > 60000 and chunk:
                a += ["-draw", "\n".join(["gravity NorthWest"] + chunk)]
                chunk, size = [], 0
            chunk.append(op)
            size += len(op) + 1
        if chunk:
            a += ["-draw", "\n".join(chunk)]
        return a + self.post

    def save(self, path):
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        run(self.args() + PNG_DEFINES + ["PNG32:" + path])
        return path


def run(args):
    subprocess.run([CONVERT] + args, check=True)


def convert_png(args, path):
    """Runs convert with the given input arguments and writes a deterministic PNG32."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    run(args + PNG_DEFINES + ["PNG32:" + path])
    return path


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    w, h = struct.unpack(">II", head[16:24])
    return w, h


def raw_rgba(path, w, h):
    out = subprocess.run([CONVERT, path, "-resize", f"{w}x{h}!", "-depth", "8", "rgba:-"],
                         check=True, capture_output=True).stdout
    return out


# ---------------------------------------------------------------------------------------------
# GIF writer. Our GIF player keeps the global colour table, treats index 254 as transparent and
# shows only frames that cover the whole logical screen, so every frame here is full size, the
# table has 256 entries and 254 is reserved for transparency.

TRANSPARENT_INDEX = 254


def _lzw(indices, min_code=8):
    clear = 1 << min_code
    end = clear + 1
    out_bits = 0
    out_len = 0
    data = bytearray()

    def emit(code, size):
        nonlocal out_bits, out_len
        out_bits |= code << out_len
        out_len += size
        while out_len >= 8:
            data.append(out_bits & 0xFF)
            out_bits >>= 8
            out_len -= 8

    size = min_code + 1
    table = {}
    next_code = end + 1
    emit(clear, size)
    prefix = None
    for px in indices:
        if prefix is None:
            prefix = px
            continue
        key = (prefix, px)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix, size)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table = {}
            size = min_code + 1
            next_code = end + 1
        prefix = px
    if prefix is not None:
        emit(prefix, size)
    emit(end, size)
    if out_len:
        data.append(out_bits & 0xFF)
    return bytes(data)


def write_gif(path, frames, w, h, delay_cs=30):
    """frames: list of PNG files of size w x h (RGBA). Writes a looping animated GIF."""
    tmp = path + ".strip.rgba"
    # One common palette for all frames: quantise the frames side by side.
    args = [CONVERT] + frames + ["+append", "-background", "none",
                                 "-alpha", "on", "-channel", "A", "-threshold", "50%", "+channel",
                                 "-dither", "None", "-colors", "200", "-depth", "8", "rgba:" + tmp]
    subprocess.run(args, check=True)
    with open(tmp, "rb") as f:
        strip = f.read()
    os.remove(tmp)
    sw = w * len(frames)
    palette = []
    lookup = {}
    frame_idx = [bytearray(w * h) for _ in frames]
    for y in range(h):
        row = y * sw * 4
        for fx in range(len(frames)):
            dst = frame_idx[fx]
            for x in range(w):
                o = row + (fx * w + x) * 4
                if strip[o + 3] < 128:
                    dst[y * w + x] = TRANSPARENT_INDEX
                    continue
                rgb = strip[o:o + 3]
                i = lookup.get(rgb)
                if i is None:
                    i = len(palette)
                    if i >= TRANSPARENT_INDEX:
                        i = TRANSPARENT_INDEX - 1  # cannot happen with 200 colours
                    else:
                        palette.append(bytes(rgb))
                    lookup[bytes(rgb)] = i
                dst[y * w + x] = i
    table = bytearray()
    for i in range(256):
        if i < len(palette):
            table += palette[i]
        elif i == TRANSPARENT_INDEX:
            table += b"\xff\xff\xff"
        else:
            table += b"\x00\x00\x00"
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", w, h, 0xF7, 0, 0)  # global table of 256 entries
    out += table
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for idx in frame_idx:
        # Graphic control: dispose to background, transparent index 254.
        out += b"\x21\xF9\x04" + bytes([0x09]) + struct.pack("<H", delay_cs) + bytes([TRANSPARENT_INDEX, 0])
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0)
        out += b"\x08"
        data = _lzw(idx)
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            out += bytes([len(block)]) + block
        out += b"\x00"
    out += b"\x3B"
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(out)
    return path


# ---------------------------------------------------------------------------------------------
# Zip writer with fixed timestamps and permissions, entries in the given order.

FIXED_TIME = (2013, 1, 29, 12, 0, 0)


def write_zip(path, entries):
    """entries: list of (name, bytes or None); None makes a folder entry (name ends in "/")."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with zipfile.ZipFile(path, "w") as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.create_system = 3
            if data is None:
                info.external_attr = (0o40755 << 16) | 0x10
                z.writestr(info, b"")
            else:
                info.external_attr = 0o100644 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                z.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    return path


def crc_of(path):
    with open(path, "rb") as f:
        return zlib.crc32(f.read())
