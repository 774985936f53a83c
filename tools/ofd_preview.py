#!/usr/bin/env python3
"""Renders the pages of an OFD package written by Paginor to PNG images, for a
quick look at what a reader would show. Draws text objects (glyphs by ID from
the configured font files, through FreeType), and the outlines of every graphic
unit's Boundary in light grey.

Usage: tools/ofd_preview.py FILE.ofd CONFIG.json OUTPUT_PREFIX [DPI]
"""
import ctypes
import ctypes.util
import json
import re
import struct
import sys
import zipfile
import zlib
import xml.etree.ElementTree as ET

NS = "{http://www.ofdspec.org/2016}"


class FreeType:
    def __init__(self):
        self.lib = ctypes.CDLL(ctypes.util.find_library("freetype"))
        self.handle = ctypes.c_void_p()
        self.lib.FT_Init_FreeType(ctypes.byref(self.handle))
        self.faces = {}

    def face(self, path):
        if path not in self.faces:
            face = ctypes.c_void_p()
            if self.lib.FT_New_Face(self.handle, path.encode(), 0, ctypes.byref(face)) != 0:
                raise SystemExit("cannot open font " + path)
            self.faces[path] = face
        return self.faces[path]


# Offsets into FreeType 2.12 structures on x86-64.
FACE_GLYPH = 152          # FT_FaceRec.glyph
SLOT_BITMAP = 152         # FT_GlyphSlotRec.bitmap
SLOT_BITMAP_LEFT = 192
SLOT_BITMAP_TOP = 196


def render_glyph(ft, face, gid, pixels):
    ft.lib.FT_Set_Pixel_Sizes(face, 0, max(1, int(round(pixels))))
    if ft.lib.FT_Load_Glyph(face, gid, 4 | 2) != 0:  # FT_LOAD_RENDER | FT_LOAD_NO_HINTING
        return None
    slot = ctypes.c_void_p.from_address(face.value + FACE_GLYPH).value
    rows = ctypes.c_uint.from_address(slot + SLOT_BITMAP).value
    width = ctypes.c_uint.from_address(slot + SLOT_BITMAP + 4).value
    pitch = ctypes.c_int.from_address(slot + SLOT_BITMAP + 8).value
    buf = ctypes.c_void_p.from_address(slot + SLOT_BITMAP + 16).value
    left = ctypes.c_int.from_address(slot + SLOT_BITMAP_LEFT).value
    top = ctypes.c_int.from_address(slot + SLOT_BITMAP_TOP).value
    data = ctypes.string_at(buf, rows * abs(pitch)) if buf else b""
    return width, rows, pitch, data, left, top


def write_png(path, width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb[y * width * 3:(y + 1) * width * 3]) for y in range(height))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def deltas(text):
    out = []
    items = text.split()
    i = 0
    while i < len(items):
        if items[i] == "g":
            out += [float(items[i + 2])] * int(items[i + 1])
            i += 3
        else:
            out.append(float(items[i]))
            i += 1
    return out


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    package, config, prefix = sys.argv[1:4]
    dpi = float(sys.argv[4]) if len(sys.argv) > 4 else 100
    scale = dpi / 25.4
    families = {e["name"]: e["path"] for e in json.load(open(config))["font"]["list"]}
    z = zipfile.ZipFile(package)
    doc = ET.fromstring(z.read("Doc_0/Document.xml"))
    box = [float(v) for v in doc.find(f"{NS}CommonData/{NS}PageArea/{NS}PhysicalBox").text.split()]
    fonts = {}
    if "Doc_0/PublicRes.xml" in z.namelist():
        for f in ET.fromstring(z.read("Doc_0/PublicRes.xml")).iter(f"{NS}Font"):
            fonts[f.get("ID")] = families.get(f.get("FontName"))
    ft = FreeType()
    width, height = int(box[2] * scale), int(box[3] * scale)
    for n, page in enumerate(doc.iter(f"{NS}Page")):
        rgb = bytearray([255]) * (width * height * 3)
        content = ET.fromstring(z.read("Doc_0/" + page.get("BaseLoc")))
        for unit in content.iter():
            b = unit.get("Boundary")
            if b is None:
                continue
            x, y, w, h = (float(v) for v in b.split())
            for px in range(int(x * scale), min(width, int((x + w) * scale) + 1)):
                for py in (int(y * scale), int((y + h) * scale)):
                    if 0 <= py < height and 0 <= px:
                        rgb[(py * width + px) * 3:(py * width + px) * 3 + 3] = b"\xdd\xdd\xdd"
            if unit.tag != f"{NS}TextObject" or fonts.get(unit.get("Font")) is None:
                continue
            face = ft.face(fonts[unit.get("Font")])
            size = float(unit.get("Size"))
            color = unit.find(f"{NS}FillColor")
            r, g, bl = (int(v) for v in color.get("Value").split()) if color is not None else (0, 0, 0)
            code = unit.find(f"{NS}TextCode")
            glyphs = [int(v) for v in unit.find(f"{NS}CGTransform/{NS}Glyphs").text.split()]
            advances = deltas(code.get("DeltaX", ""))
            pen = x + float(code.get("X", 0))
            baseline = y + float(code.get("Y", 0))
            for i, gid in enumerate(glyphs):
                glyph = render_glyph(ft, face, gid, size * scale)
                if glyph:
                    gw, gh, pitch, data, left, top = glyph
                    ox, oy = int(pen * scale) + left, int(baseline * scale) - top
                    for gy in range(gh):
                        for gx in range(gw):
                            a = data[gy * pitch + gx]
                            px, py = ox + gx, oy + gy
                            if a and 0 <= px < width and 0 <= py < height:
                                k = (py * width + px) * 3
                                for c, v in enumerate((r, g, bl)):
                                    rgb[k + c] = (rgb[k + c] * (255 - a) + v * a) // 255
                if i < len(advances):
                    pen += advances[i]
        write_png(f"{prefix}{n}.png", width, height, rgb)
        print(f"{prefix}{n}.png")


if __name__ == "__main__":
    main()
