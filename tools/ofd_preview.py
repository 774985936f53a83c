#!/usr/bin/env python3
"""Renders the pages of an OFD package written by Paginor to PNG images, for a
quick look at what a reader would show. Draws text objects (glyphs by ID from
the configured font files, through FreeType), image objects (PNG, JPEG, BMP and
GIF decoded through stb_image), path objects (fill and stroke
with their colours, alpha, line width, dash pattern and CTM), and the outlines
of every graphic unit's Boundary in light grey (left out with --no-boundaries);
a unit that links to a place in the document is outlined in blue instead.
Engineering objects are outlined in orange (a model with its thumbnail).
After the pages it lists what a reader can click: the document outline
(bookmarks, nested as the reader shows them) and every link, each with the
page (counted from 1) and the position it jumps to; then the attachments,
media, links to them, engineering objects and the custom-tag tree.

Usage: tools/ofd_preview.py FILE.ofd CONFIG.json OUTPUT_PREFIX [DPI] [--no-boundaries]
"""
import math
import ctypes
import ctypes.util
import json
import posixpath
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
SLOT_ADVANCE = 128        # FT_GlyphSlotRec.advance (26.6 pixels)
SLOT_BITMAP = 152         # FT_GlyphSlotRec.bitmap
SLOT_BITMAP_LEFT = 192
SLOT_BITMAP_TOP = 196


def render_glyph(ft, face, gid, pixels):
    """(width, rows, pitch, bitmap, left, top, advance in pixels) or None."""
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
    advance = ctypes.c_long.from_address(slot + SLOT_ADVANCE).value / 64
    data = ctypes.string_at(buf, rows * abs(pitch)) if buf else b""
    return width, rows, pitch, data, left, top, advance


def text_glyphs(ft, face, unit, code):
    """The glyphs a reader draws for a text object, as (glyph ID, x offset in mm
    from the TextCode's X). A CGTransform of as many glyphs as characters draws
    each glyph at its character's place (DeltaX); any other (a ligature, a
    letter with marks) draws its glyphs from the place of its first character,
    one after the other by their own advances (an offset of None: where the
    glyph before it ends). A character that no CGTransform covers is drawn by
    its glyph in the font's character map."""
    text = code.text or ""
    advances = deltas(code.get("DeltaX", ""))
    places = [0.0]
    for i in range(len(text)):
        places.append(places[-1] + (advances[i] if i < len(advances) else 0))
    covered = [False] * len(text)
    glyphs = []
    for transform in unit.findall(f"{NS}CGTransform"):
        first = int(transform.get("CodePosition", 0))
        count = int(transform.get("CodeCount", 1))
        ids = [int(v) for v in (transform.findtext(f"{NS}Glyphs") or "").split()]
        for i in range(max(0, first), min(len(text), first + count)):
            covered[i] = True
        if len(ids) == count:  # one glyph per character, each at its character's place
            glyphs += [(gid, places[min(max(0, first + k), len(text))]) for k, gid in enumerate(ids)]
            continue
        x = places[min(max(0, first), len(text))]
        for gid in ids:
            glyphs.append((gid, x))
            x = None  # the next glyph of the cluster follows this one
    for i, ch in enumerate(text):
        if not covered[i]:
            glyphs.append((ft.lib.FT_Get_Char_Index(face, ord(ch)), places[i]))
    return glyphs


class Pictures:
    """The package's MultiMedia images, decoded to RGBA with stb_image."""

    def __init__(self, z):
        self.lib = ctypes.CDLL(ctypes.util.find_library("stb") or "libstb.so.0")
        self.lib.stbi_load_from_memory.restype = ctypes.POINTER(ctypes.c_ubyte)
        self.z = z
        self.files = {}
        self.cache = {}
        if "Doc_0/DocumentRes.xml" in z.namelist():
            for m in ET.fromstring(z.read("Doc_0/DocumentRes.xml")).iter(f"{NS}MultiMedia"):
                self.files[m.get("ID")] = "Doc_0/Res/" + m.find(f"{NS}MediaFile").text

    def get(self, resource_id):
        """(width, height, rgba bytes) or None when the picture is missing or unreadable."""
        if resource_id not in self.cache:
            self.cache[resource_id] = None
            name = self.files.get(resource_id)
            if name is not None and name in self.z.namelist():
                data = self.z.read(name)
                w, h, n = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
                pixels = self.lib.stbi_load_from_memory(data, len(data), ctypes.byref(w),
                                                        ctypes.byref(h), ctypes.byref(n), 4)
                if pixels:
                    rgba = ctypes.string_at(pixels, w.value * h.value * 4)
                    self.lib.stbi_image_free(pixels)
                    self.cache[resource_id] = (w.value, h.value, rgba)
        return self.cache[resource_id]


def draw_image(unit, pictures, rgb, width, height, scale):
    """The picture stretched over the unit square that the CTM maps into the
    boundary; a missing picture is drawn as a red cross."""
    x, y, w, h = (float(v) for v in unit.get("Boundary").split())
    a, b, c, d, e, f = (float(v) for v in unit.get("CTM", "1 0 0 1 0 0").split())
    left, top = int((x + e) * scale), int((y + f) * scale)
    cols, rows = max(1, int(a * scale)), max(1, int(d * scale))
    picture = pictures.get(unit.get("ResourceID"))
    for py in range(max(0, top), min(height, top + rows)):
        for px in range(max(0, left), min(width, left + cols)):
            k = (py * width + px) * 3
            if picture is None:
                u, v = (px - left) / cols, (py - top) / rows
                if abs(u - v) < 0.02 or abs(u + v - 1) < 0.02:
                    rgb[k:k + 3] = b"\xff\x00\x00"
                continue
            pw, ph, data = picture
            sx = min(pw - 1, (px - left) * pw // cols)
            sy = min(ph - 1, (py - top) * ph // rows)
            s = (sy * pw + sx) * 4
            alpha = data[s + 3]
            for ch in range(3):
                rgb[k + ch] = (rgb[k + ch] * (255 - alpha) + data[s + ch] * alpha) // 255


def write_png(path, width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb[y * width * 3:(y + 1) * width * 3]) for y in range(height))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


# ---- path objects ----

def path_subpaths(data):
    """The subpaths of abbreviated path data: lists of points, closed or not.
    Curves are flattened into short lines."""
    items = data.split()
    subpaths = []
    points = []
    closed = False
    start = (0.0, 0.0)
    i = 0

    def num(k):
        return float(items[k])

    def finish():
        nonlocal points, closed
        if len(points) > 1:
            subpaths.append((points, closed))
        points, closed = [], False

    while i < len(items):
        op = items[i]
        if op in ("M", "S"):
            finish()
            start = (num(i + 1), num(i + 2))
            points = [start]
            i += 3
        elif op == "L":
            points.append((num(i + 1), num(i + 2)))
            i += 3
        elif op in ("B", "Q"):
            count = 3 if op == "B" else 2
            p0 = points[-1] if points else start
            ctrl = [(num(i + 1 + 2 * k), num(i + 2 + 2 * k)) for k in range(count)]
            for step in range(1, 17):
                t = step / 16
                if op == "B":
                    (x1, y1), (x2, y2), (x3, y3) = ctrl
                    u = 1 - t
                    points.append((u**3 * p0[0] + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t**3 * x3,
                                   u**3 * p0[1] + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t**3 * y3))
                else:
                    (x1, y1), (x2, y2) = ctrl
                    u = 1 - t
                    points.append((u * u * p0[0] + 2 * u * t * x1 + t * t * x2,
                                   u * u * p0[1] + 2 * u * t * y1 + t * t * y2))
            i += 1 + 2 * count
        elif op == "A":  # arcs: drawn as a line to their end point
            points.append((num(i + 6), num(i + 7)))
            i += 8
        elif op == "C":
            if points:
                closed = True
                points.append(points[0])
                finish()
            i += 1
        else:
            raise SystemExit("unknown path command " + op)
    finish()
    return subpaths


def dashed(points, pattern, offset):
    """Splits a polyline into its dashes (lists of points)."""
    if not pattern or sum(pattern) <= 0:
        return [points]
    out = []
    k = 0
    left = pattern[0]
    on = True
    skip = offset % sum(pattern)
    while skip > 0:  # the offset moves the pattern's start
        step = min(skip, left)
        skip -= step
        left -= step
        if left <= 0:
            k = (k + 1) % len(pattern)
            left, on = pattern[k], not on
    current = [points[0]] if on else []
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        length = math.hypot(x1 - x0, y1 - y0)
        done = 0.0
        while length - done > left:
            done += left
            t = done / length
            p = (x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)
            if on:
                current.append(p)
                out.append(current)
                current = []
            else:
                current = [p]
            k = (k + 1) % len(pattern)
            left, on = pattern[k], not on
        left -= length - done
        if on:
            current.append((x1, y1))
    if on and len(current) > 1:
        out.append(current)
    return out


def stroke_polygons(points, closed, half):
    """Quads along each segment of a polyline, and miter joins (bevelled past
    a miter limit of 4) between them, all turning the same way."""
    polys = []
    normals = []  # the unit normal of each drawn segment, at its start point
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        length = math.hypot(x1 - x0, y1 - y0)
        if length == 0:
            continue
        ux, uy = -(y1 - y0) / length, (x1 - x0) / length
        nx, ny = ux * half, uy * half
        polys.append([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)])
        normals.append(((x0, y0), (ux, uy)))
    pairs = list(zip(normals, normals[1:]))
    if closed and len(normals) > 1:
        pairs.append((normals[-1], normals[0]))
    for (_, (ax, ay)), ((x, y), (bx, by)) in pairs:
        dot = ax * bx + ay * by
        for side in (1, -1):
            p0 = (x + side * ax * half, y + side * ay * half)
            p1 = (x + side * bx * half, y + side * by * half)
            if 1 + dot > 2 / 16:  # the miter is at most 4 half-widths long
                k = side * half / (1 + dot)
                polys.append([(x, y), p0, (x + (ax + bx) * k, y + (ay + by) * k), p1])
            else:
                polys.append([(x, y), p0, p1])
    oriented = []
    for poly in polys:
        area = sum(ax * by - bx * ay for (ax, ay), (bx, by) in zip(poly, poly[1:] + poly[:1]))
        oriented.append(poly if area >= 0 else poly[::-1])
    return oriented


def fill_spans(polygons, width, height, even_odd=False):
    """Pixel spans (row, first, last) whose centres lie inside the polygons."""
    edges = []
    for poly in polygons:
        for (x0, y0), (x1, y1) in zip(poly, poly[1:] + poly[:1]):
            if y0 != y1:
                edges.append((x0, y0, x1, y1, 1 if y1 > y0 else -1))
    if not edges:
        return []
    top = max(0, int(min(min(e[1], e[3]) for e in edges)))
    bottom = min(height - 1, int(max(max(e[1], e[3]) for e in edges)) + 1)
    spans = []
    for row in range(top, bottom + 1):
        yc = row + 0.5
        crossings = []
        for x0, y0, x1, y1, winding in edges:
            if (y0 <= yc < y1) or (y1 <= yc < y0):
                crossings.append((x0 + (yc - y0) * (x1 - x0) / (y1 - y0), winding))
        crossings.sort()
        count = 0
        for k, (x, winding) in enumerate(crossings):
            before = count
            count = count + 1 if even_odd else count + winding
            inside_before = (before % 2 == 1) if even_odd else before != 0
            if inside_before and k > 0:
                first = max(0, math.ceil(crossings[k - 1][0] - 0.5))
                last = min(width - 1, math.ceil(x - 0.5) - 1)
                if first <= last:
                    spans.append((row, first, last))
    return spans


def paint(rgb, width, spans, color, alpha):
    r, g, b = color
    rows = {}
    for row, first, last in spans:
        rows.setdefault(row, []).append((first, last))
    for row, runs in rows.items():
        runs.sort()
        merged = [list(runs[0])]
        for first, last in runs[1:]:  # overlapping spans are painted once
            if first <= merged[-1][1] + 1:
                merged[-1][1] = max(merged[-1][1], last)
            else:
                merged.append([first, last])
        for first, last in merged:
            k0, k1 = (row * width + first) * 3, (row * width + last + 1) * 3
            if alpha >= 255:
                rgb[k0:k1] = bytes((r, g, b)) * (last + 1 - first)
                continue
            for k in range(k0, k1, 3):
                for c, v in enumerate((r, g, b)):
                    rgb[k + c] = (rgb[k + c] * (255 - alpha) + v * alpha) // 255


def draw_path(unit, x, y, scale, rgb, width, height):
    data = unit.find(f"{NS}AbbreviatedData")
    if data is None or not data.text:
        return
    a, b, c, d, e, f = (float(v) for v in unit.get("CTM", "1 0 0 1 0 0").split())

    def to_pixels(px, py):
        return ((x + a * px + c * py + e) * scale, (y + b * px + d * py + f) * scale)

    alpha = int(unit.get("Alpha", "255"))
    subpaths = path_subpaths(data.text)
    if unit.get("Fill", "false") == "true":
        colour = unit.find(f"{NS}FillColor")
        value = tuple(int(v) for v in colour.get("Value").split()) if colour is not None else (0, 0, 0)
        polygons = [[to_pixels(*p) for p in points] for points, _ in subpaths]
        paint(rgb, width, fill_spans(polygons, width, height, unit.get("Rule") == "Even-Odd"), value, alpha)
    if unit.get("Stroke", "true") == "true":
        colour = unit.find(f"{NS}StrokeColor")
        value = tuple(int(v) for v in colour.get("Value").split()) if colour is not None else (0, 0, 0)
        line_width = float(unit.get("LineWidth", "0.353")) * math.sqrt(abs(a * d - b * c))
        pattern = [float(v) for v in unit.get("DashPattern", "").split()]
        offset = float(unit.get("DashOffset", "0"))
        half = max(line_width * scale, 1.0) / 2  # a reader draws at least one pixel
        polygons = []
        for points, closed in subpaths:
            for dash in dashed(points, pattern, offset):
                pixels = [to_pixels(*p) for p in dash]
                polygons += stroke_polygons(pixels, closed and len(pattern) == 0, half)
        paint(rgb, width, fill_spans(polygons, width, height), value, alpha)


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


def destination(element, page_numbers):
    """'page N (left, top)' of the Goto under an Actions element; None without one."""
    dest = element.find(f"{NS}Actions/{NS}Action/{NS}Goto/{NS}Dest") if element is not None else None
    if dest is None:
        return None
    page = page_numbers.get(dest.get("PageID"), "?")
    return f"page {page} ({dest.get('Left', '0')}, {dest.get('Top', '0')})"


def print_outline(items, page_numbers, depth=0):
    for item in items:
        target = destination(item, page_numbers)
        print("  " * (depth + 1) + item.get("Title", "<no Title>") + (f" -> {target}" if target else ""))
        print_outline(item.findall(f"{NS}OutlineElem"), page_numbers, depth + 1)


ENGG_COLOUR = (230, 120, 20)


def put(rgb, width, height, px, py, colour):
    if 0 <= px < width and 0 <= py < height:
        rgb[(py * width + px) * 3:(py * width + px) * 3 + 3] = bytes(colour)


def outline(rgb, width, height, box, scale, colour, dashed=False):
    x0, y0 = int(box[0] * scale), int(box[1] * scale)
    x1, y1 = int((box[0] + box[2]) * scale), int((box[1] + box[3]) * scale)
    for px in range(x0, x1 + 1):
        if not dashed or (px // 4) % 2 == 0:
            put(rgb, width, height, px, y0, colour)
            put(rgb, width, height, px, y1, colour)
    for py in range(y0, y1 + 1):
        if not dashed or (py // 4) % 2 == 0:
            put(rgb, width, height, x0, py, colour)
            put(rgb, width, height, x1, py, colour)


def blit(rgb, width, height, picture, box, scale):
    """An RGBA picture stretched over the box, blended by its alpha."""
    iw, ih, pixels = picture
    x0, y0 = int(box[0] * scale), int(box[1] * scale)
    w, h = max(1, int(box[2] * scale)), max(1, int(box[3] * scale))
    for dy in range(h):
        for dx in range(w):
            if not (0 <= x0 + dx < width and 0 <= y0 + dy < height):
                continue
            s = ((dy * ih // h) * iw + dx * iw // w) * 4
            k = ((y0 + dy) * width + x0 + dx) * 3
            alpha = pixels[s + 3]
            for ch in range(3):
                rgb[k + ch] = (rgb[k + ch] * (255 - alpha) + pixels[s + ch] * alpha) // 255


def part_or_none(z, name):
    return ET.fromstring(z.read(name)) if name in z.namelist() else None


def media_files(z):
    res = part_or_none(z, "Doc_0/DocumentRes.xml")
    if res is None:
        return {}
    return {m.get("ID"): (m.get("Type"), "Doc_0/Res/" + m.findtext(f"{NS}MediaFile"))
            for m in res.iter(f"{NS}MultiMedia")}


def engineering_objects(z):
    """Page ID -> the page's engineering objects, through the extensions part."""
    found = {}
    ext = part_or_none(z, "Doc_0/Extensions.xml")
    for e in ([] if ext is None else ext.iter(f"{NS}Extension")):
        for data in e.iter(f"{NS}ExtendData"):
            objects = part_or_none(z, "Doc_0/" + data.text)
            if objects is not None:
                found.setdefault(e.get("RefId"), []).extend(objects.iter(f"{NS}EngineeringObject"))
    return found


def draw_extras(z, page_id, pictures, rgb, width, height, scale):
    for obj in engineering_objects(z).get(page_id, []):
        box = [float(v) for v in obj.get("Boundary").split()]
        thumb = obj.find(f"{NS}ImageObject")
        picture = pictures.get(thumb.get("ResourceID")) if thumb is not None else None
        if picture:
            blit(rgb, width, height, picture, box, scale)
        outline(rgb, width, height, box, scale, ENGG_COLOUR, dashed=True)


def print_records(z, doc):
    """Lists what a reader offers beside the pages."""
    media = media_files(z)
    attachments = {}
    att = part_or_none(z, "Doc_0/Attachs/Attachments.xml")
    for a in ([] if att is None else att.iter(f"{NS}Attachment")):
        entry = "Doc_0/Attachs/" + a.findtext(f"{NS}FileLoc")
        size = z.getinfo(entry).file_size if entry in z.namelist() else "MISSING"
        attachments[a.get("ID")] = a.get("Name")
        print(f"attachment {a.get('ID')}: {a.get('Name')} ({a.get('Format')}, {size} bytes, {a.get('CreationDate')})")
    for mid, (kind, name) in media.items():
        print(f"media {mid}: {kind} {name}" + ("" if name in z.namelist() else " MISSING"))
    texts = {}
    page_numbers = {}  # page ID -> page number counted from 1
    for n, page in enumerate(doc.iter(f"{NS}Page")):
        page_numbers[page.get("ID")] = n + 1
        content = ET.fromstring(z.read("Doc_0/" + page.get("BaseLoc")))
        for unit in content.iter():
            if unit.tag == f"{NS}TextObject":
                texts[unit.get("ID")] = unit.findtext(f"{NS}TextCode")
            for action in unit.findall(f"{NS}Actions/{NS}Action"):
                for target in action:
                    kind = target.tag.replace(NS, "")
                    if kind == "Goto":
                        continue  # listed with the page it jumps to above
                    what = {"GotoA": lambda t: "attachment " + attachments.get(t.get("AttachID"), "?"),
                            "Sound": lambda t: "sound " + media.get(t.get("ResourceID"), ("", "?"))[1],
                            "Movie": lambda t: "movie " + media.get(t.get("ResourceID"), ("", "?"))[1],
                            "URI": lambda t: t.get("URI")}.get(kind, lambda t: kind)
                    label = unit.findtext(f"{NS}TextCode") or unit.tag.replace(NS, "")
                    print(f"link on page {n + 1}: {label} -> {what(target)}")
    sources = {}
    index = part_or_none(z, "Doc_0/Engg/EngineeringObjects.xml")
    for r in ([] if index is None else index.iter(f"{NS}Resource")):
        sources[r.get("ID")] = posixpath.normpath("Doc_0/Engg/" + r.get("FileLoc"))
    for page_id, objects in engineering_objects(z).items():
        for obj in objects:
            source = sources.get(obj.get("ResourceID"), "?")
            missing = "" if source in z.namelist() else " MISSING"
            print(f"engineering object {obj.get('ID')} on page {page_numbers.get(page_id, '?')}: "
                  f"{obj.get('Type')} at {obj.get('Boundary')}, file {source}{missing}")
    tags = part_or_none(z, "Doc_0/Tags/Tag_Doc.xml")
    if tags is None:
        return
    stack = [(tags, 0)]
    while stack:
        node, depth = stack.pop()
        if node.tag.endswith("}ObjectRef"):
            continue
        refs = "".join(texts.get(r.text, "?") for r in node if r.tag.endswith("}ObjectRef"))
        print("tag " + "  " * depth + node.tag.split("}")[1] + (": " + refs if refs else ""))
        stack.extend((child, depth + 1) for child in reversed(list(node)))


def main():
    args = [a for a in sys.argv[1:] if a != "--no-boundaries"]
    boundaries = len(args) == len(sys.argv) - 1
    if len(args) < 3:
        raise SystemExit(__doc__)
    package, config, prefix = args[:3]
    dpi = float(args[3]) if len(args) > 3 else 100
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
    pictures = Pictures(z)
    width, height = int(box[2] * scale), int(box[3] * scale)
    page_numbers = {page.get("ID"): n + 1 for n, page in enumerate(doc.iter(f"{NS}Page"))}
    links = []
    for n, page in enumerate(doc.iter(f"{NS}Page")):
        rgb = bytearray([255]) * (width * height * 3)
        content = ET.fromstring(z.read("Doc_0/" + page.get("BaseLoc")))
        for unit in content.iter():
            b = unit.get("Boundary")
            if b is None:
                continue
            x, y, w, h = (float(v) for v in b.split())
            target = destination(unit, page_numbers)
            if target:
                code = unit.find(f"{NS}TextCode")
                label = code.text if code is not None and code.text else unit.tag.replace(NS, "")
                links.append(f"  page {n + 1}: {label} -> {target}")
            line = b"\x60\x90\xff" if target else b"\xdd\xdd\xdd"
            for px in range(int(x * scale), min(width, int((x + w) * scale) + 1)) if boundaries else ():
                for py in (int(y * scale), int((y + h) * scale)):
                    if 0 <= py < height and 0 <= px:
                        rgb[(py * width + px) * 3:(py * width + px) * 3 + 3] = line
            if unit.tag == f"{NS}PathObject":
                draw_path(unit, x, y, scale, rgb, width, height)
                continue
            if unit.tag == f"{NS}ImageObject":
                draw_image(unit, pictures, rgb, width, height, scale)
                continue
            if unit.tag != f"{NS}TextObject" or fonts.get(unit.get("Font")) is None:
                continue
            face = ft.face(fonts[unit.get("Font")])
            size = float(unit.get("Size"))
            color = unit.find(f"{NS}FillColor")
            r, g, bl = (int(v) for v in color.get("Value").split()) if color is not None else (0, 0, 0)
            code = unit.find(f"{NS}TextCode")
            start = x + float(code.get("X", 0))
            baseline = y + float(code.get("Y", 0))
            pen = start
            for gid, offset in text_glyphs(ft, face, unit, code):
                if offset is not None:
                    pen = start + offset
                glyph = render_glyph(ft, face, gid, size * scale)
                if glyph:
                    gw, gh, pitch, data, left, top, advance = glyph
                    ox, oy = int(pen * scale) + left, int(baseline * scale) - top
                    for gy in range(gh):
                        for gx in range(gw):
                            a = data[gy * pitch + gx]
                            px, py = ox + gx, oy + gy
                            if a and 0 <= px < width and 0 <= py < height:
                                k = (py * width + px) * 3
                                for c, v in enumerate((r, g, bl)):
                                    rgb[k + c] = (rgb[k + c] * (255 - a) + v * a) // 255
                    pen += advance / scale
        draw_extras(z, page.get("ID"), pictures, rgb, width, height, scale)
        write_png(f"{prefix}{n}.png", width, height, rgb)
        print(f"{prefix}{n}.png")
    outlines = doc.find(f"{NS}Outlines")
    if outlines is not None:
        print("outline:")
        print_outline(outlines.findall(f"{NS}OutlineElem"), page_numbers)
    if links:
        print("links:")
        print("\n".join(links))
    print_records(z, doc)


if __name__ == "__main__":
    main()
