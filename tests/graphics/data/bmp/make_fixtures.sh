#!/usr/bin/env bash
# Makes the bitmap fixtures of the graphics tests. Run once; the outputs are
# committed, so the tests never depend on the ImageMagick version at hand.
#
# Every picture is 19 x 11 pixels (an odd width, so that every depth pads
# its rows). <name>.bmp is the file read by the tests and <name>.png the
# pixels ImageMagick decodes from it (for the files crafted from another
# fixture, the pixels of that fixture).
set -euo pipefail
cd "$(dirname "$0")"

convert -size 19x11 gradient:red-blue \
  \( -size 11x19 gradient:yellow-green -rotate 90 \) -compose multiply -composite \
  -fill black -draw "point 0,0" -fill white -draw "point 18,10" -fill "#00ff00" -draw "point 9,5" \
  -depth 8 src.png

convert src.png -monochrome BMP3:bits1.bmp                              # 40-byte header, 2 colours
convert src.png -colors 16 -type palette -compress none BMP3:bits4.bmp  # 16 colours
convert src.png -colors 200 -type palette -compress none BMP3:bits8.bmp
convert src.png -colors 200 -type palette -compress RLE BMP3:rle8.bmp
convert src.png -type truecolor -define bmp:subtype=RGB565 BMP:bits16_565.bmp         # 124-byte header, colour masks
convert src.png -type truecolor -define bmp:subtype=RGB555 BMP:bits16_555.bmp
convert src.png -type truecolor BMP3:bits24.bmp
convert src.png -alpha on -define bmp:format=bmp3 -define bmp3:alpha=true BMP3:bits32.bmp
convert src.png -type truecolor -alpha on BMP:bits32_v5.bmp                             # 124-byte header, masks
convert src.png -colors 200 -type palette BMP2:core8.bmp                # 12-byte header
convert src.png -type truecolor BMP2:core24.bmp

for f in bits1 bits4 bits8 rle8 bits16_565 bits16_555 bits24 bits32 bits32_v5 core8 core24; do
  convert "$f.bmp" -alpha off -depth 8 "PNG24:$f.png"
done

# Crafted from the files above.
python3 - <<'PY'
import struct

def read(name):
    return bytearray(open(name, 'rb').read())

def put32(b, off, v): b[off:off + 4] = struct.pack('<I', v & 0xFFFFFFFF)

# 16 bits without masks (5-5-5 by default), 40-byte header.
src = read('bits16_555.bmp')
off = struct.unpack_from('<I', src, 10)[0]
hdr = bytearray(src[14:54]); put32(hdr, 0, 40); put32(hdr, 16, 0)
out = bytearray(b'BM') + struct.pack('<IHHI', 14 + 40 + len(src) - off, 0, 0, 54) + hdr + src[off:]
open('bits16_rgb.bmp', 'wb').write(out)

# The 108-byte header of the same 5-6-5 picture.
src = read('bits16_565.bmp')
off = struct.unpack_from('<I', src, 10)[0]
hdr = bytearray(src[14:14 + 108]); put32(hdr, 0, 108)
out = bytearray(b'BM') + struct.pack('<IHHI', 14 + 108 + len(src) - off, 0, 0, 14 + 108) + hdr + src[off:]
open('bits16_v4.bmp', 'wb').write(out)

# Top-down rows: the height negated and the rows reversed.
src = read('bits24.bmp')
off = struct.unpack_from('<I', src, 10)[0]
w, h = struct.unpack_from('<ii', src, 18)
stride = ((w * 24 + 31) // 32) * 4
rows = [src[off + i * stride: off + (i + 1) * stride] for i in range(h)]
out = bytearray(src[:off]); put32(out, 22, -h)
for r in reversed(rows): out += r
open('topdown24.bmp', 'wb').write(out)

# 4-bit run-length coding of the 16-colour picture: encoded runs where
# pixels repeat, absolute runs elsewhere, a delta and the end marks.
src = read('bits4.bmp')
off = struct.unpack_from('<I', src, 10)[0]
w, h = struct.unpack_from('<ii', src, 18)
stride = ((w * 4 + 31) // 32) * 4
data = bytearray()
for y in range(h):
    row = src[off + y * stride: off + (y + 1) * stride]
    px = [(row[x >> 1] >> (0 if x & 1 else 4)) & 15 for x in range(w)]
    x = 0
    while x < w:
        n = 1
        while x + n < w and px[x + n] == px[x] and n < 255: n += 1
        if n >= 3:
            data += bytes([n, px[x] << 4 | px[x]]); x += n; continue
        m = min(w - x, 8)
        if m < 3:
            for k in range(m): data += bytes([1, px[x + k] << 4])
            x += m; continue
        chunk = px[x:x + m]
        packed = bytes((chunk[i] << 4) | (chunk[i + 1] if i + 1 < m else 0) for i in range(0, m, 2))
        data += bytes([0, m]) + packed
        if len(packed) % 2: data += b'\0'
        x += m
    data += b'\0\0'
data += b'\0\1'
hdr = bytearray(src[14:54]); put32(hdr, 16, 2); put32(hdr, 20, len(data))
table = src[54:off]
out = bytearray(b'BM') + struct.pack('<IHHI', 14 + 40 + len(table) + len(data), 0, 0, 54 + len(table)) + hdr + table + data
open('rle4.bmp', 'wb').write(out)
PY
cp bits16_555.png bits16_rgb.png
cp bits16_565.png bits16_v4.png
cp bits24.png topdown24.png
cp bits4.png rle4.png
