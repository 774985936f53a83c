#!/usr/bin/env bash
# Draws the pictures of the user's guide: converts every example
# (examples/<name>/<name>.html with <name>.json) and every recipe of the
# cookbook (docs/examples/<name>/...) with build/release/paginor, draws each
# page with tools/ofd_preview.py and writes it as docs/images/<name>-<page>.png
# (pages counted from 1), in at most 256 colours so that the committed
# pictures stay small. The same inputs always give the same pictures.
#
#   scripts/docs-images.sh [DPI]      (default 80)
#
# Without build/release/paginor it runs scripts/example.sh first, which sets
# the machine up and builds it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
dpi=${1:-80}
[ -x build/release/paginor ] || ./scripts/example.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p docs/images
rm -f docs/images/*.png

for folder in examples/*/ docs/examples/*/; do
  name=$(basename "$folder")
  template="$folder$name.html"
  data="$folder$name.json"
  [ -f "$template" ] || { echo "docs-images.sh: $template is missing" >&2; exit 1; }
  if ! ./build/release/paginor -t "$template" -d "$data" -o "$work/$name.ofd" \
         -l "$work/$name.log" -c config/config.json; then
    echo "docs-images.sh: $template did not convert:" >&2
    grep -v '^\[LOG_INFO\]' "$work/$name.log" >&2 || true
    exit 1
  fi
  python3 tools/ofd_preview.py "$work/$name.ofd" config/config.json "$work/$name-" "$dpi" \
    --no-boundaries >/dev/null
  pages=$(ls "$work/$name-"*.png | wc -l)
  for ((page = 0; page < pages; page++)); do
    mv "$work/$name-$page.png" "$work/$name.page-$((page + 1)).png"
  done
  echo "$name: $pages page(s)"
done

# The preview writes 24-bit pictures; the same picture in 256 colours (the
# most frequent ones, every other colour drawn as the nearest of them) takes
# about half the room and looks the same.
python3 - "$work" docs/images <<'EOF'
import collections, glob, os, struct, sys, zlib

def read_rgb(path):
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 2, path
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    for y in range(height):
        assert raw[y * stride] == 0, path  # the preview writes no filters
    return width, height, [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]

def write_palette_png(path, width, height, rows):
    counts = collections.Counter()
    for row in rows:
        for x in range(0, len(row), 3):
            counts[row[x:x + 3]] += 1
    # Ties keep the order the colours were first met in, so the palette is
    # the same every time.
    palette = [colour for colour, _ in counts.most_common(256)]
    index = {colour: i for i, colour in enumerate(palette)}
    for colour in counts:
        if colour not in index:
            index[colour] = min(range(len(palette)), key=lambda i: sum(
                (a - b) ** 2 for a, b in zip(colour, palette[i])))
    raw = b"".join(b"\x00" + bytes(index[row[x:x + 3]] for x in range(0, len(row), 3))
                   for row in rows)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n"
                  + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
                  + chunk(b"PLTE", b"".join(palette))
                  + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

work, images = sys.argv[1:3]
total = 0
for source in sorted(glob.glob(os.path.join(work, "*.page-*.png"))):
    name, page = os.path.basename(source)[:-len(".png")].rsplit(".page-", 1)
    target = os.path.join(images, f"{name}-{page}.png")
    write_palette_png(target, *read_rgb(source))
    total += os.path.getsize(target)
print(f"docs-images.sh: wrote {images}/ ({total // 1024} KiB)")
EOF
