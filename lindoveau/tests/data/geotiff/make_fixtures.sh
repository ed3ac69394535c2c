#!/bin/sh
# Makes the GeoTIFF fixtures of the reader tests with GDAL, and records what
# GDAL itself reads from them (sampled pixels, georeference) in expected.txt.
# Run from this folder; needs python3 and the GDAL command-line tools.
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Raw sources with an ENVI header: a smooth relief with a few no-data cells.
python3 - "$tmp" <<'PY'
import math, struct, sys
out = sys.argv[1]
def envi(name, w, h, bands, dtype, fmt, values):
    with open(f"{out}/{name}.bin", "wb") as f:
        f.write(struct.pack("<" + fmt * len(values), *values))
    with open(f"{out}/{name}.hdr", "w") as f:
        f.write(f"ENVI\nsamples = {w}\nlines = {h}\nbands = {bands}\nheader offset = 0\n"
                f"file type = ENVI Standard\ndata type = {dtype}\ninterleave = bsq\nbyte order = 0\n")
def relief(w, h, c, r):
    return 412.5 + 30.0 * math.sin(c * 0.21) * math.cos(r * 0.17) + 0.37 * c - 0.11 * r
w, h = 67, 45
f = []
for r in range(h):
    for c in range(w):
        v = relief(w, h, c, r)
        if (c * 7 + r * 3) % 41 == 0: v = -9999.0
        f.append(v)
envi("f32", w, h, 1, 4, "f", f)
envi("i16", w, h, 1, 2, "h", [int(round(v)) if v != -9999.0 else -32768 for v in f])
rgb = []
for b in range(3):
    for r in range(h):
        for c in range(w):
            rgb.append((c * (b + 3) + r * 5) % 256)
envi("rgb", w, h, 3, 1, "B", rgb)
w2, h2 = 100, 80
g = []
for r in range(h2):
    for c in range(w2):
        v = relief(w2, h2, c, r)
        if c >= 90 and r >= 70: v = -9999.0
        g.append(v)
envi("cog", w2, h2, 1, 4, "f", g)
PY

t="gdal_translate -q"
area="-a_srs EPSG:2056 -a_ullr 2600000 1200000 2600033.5 1199977.5"
$t -of GTiff $area -a_nodata -9999 -co COMPRESS=DEFLATE -co BLOCKYSIZE=7 "$tmp/f32.bin" f32_strip_deflate_nodata.tif
$t -of GTiff $area -co COMPRESS=LZW -co PREDICTOR=3 -co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16 "$tmp/f32.bin" f32_tiled_lzw.tif
$t -of GTiff $area -a_nodata -32768 -co COMPRESS=LZW -co PREDICTOR=2 -co TILED=YES -co BLOCKXSIZE=32 -co BLOCKYSIZE=16 "$tmp/i16.bin" i16_tiled_lzw_nodata.tif
$t -of GTiff -a_srs EPSG:32632 -a_ullr 500000 5300000 500067 5299955 -mo AREA_OR_POINT=Point -co COMPRESS=DEFLATE "$tmp/i16.bin" i16_strip_point.tif
$t -of GTiff $area -ot Float64 -co COMPRESS=DEFLATE -co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=32 -co INTERLEAVE=BAND "$tmp/f32.bin" f64_tiled_deflate.tif
$t -of GTiff $area -co INTERLEAVE=PIXEL "$tmp/rgb.bin" u8_rgb_strip.tif
$t -of GTiff $area -co INTERLEAVE=BAND -co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16 "$tmp/rgb.bin" u8_rgb_tiled_band.tif
$t -of GTiff "$tmp/f32.bin" f32_no_georef.tif
$t -of COG -a_srs EPSG:2056 -a_ullr 2700000 1250000 2700050 1249960 -a_nodata -9999 -co COMPRESS=DEFLATE -co BLOCKSIZE=16 -co OVERVIEWS=NONE "$tmp/cog.bin" cog_f32_deflate.tif

# What GDAL reads: georeference lines, then sampled pixels (first band).
{
  for f in *.tif; do
    gt=$(gdalinfo -json "$f" | python3 -c 'import json,sys; d=json.load(sys.stdin); g=d.get("geoTransform"); print(" ".join(repr(x) for x in g) if g and "coordinateSystem" in d else "none")')
    echo "georef $f $gt"
    size=$(gdalinfo -json "$f" | python3 -c 'import json,sys; d=json.load(sys.stdin); print(*d["size"])')
    w=${size% *}; h=${size#* }
    for cr in "0 0" "1 0" "15 15" "16 16" "31 15" "32 16" "40 44" "$((w-1)) $((h-1))" "$((w-1)) 0" "0 $((h-1))" "41 0" "7 9" "66 30"; do
      c=${cr% *}; r=${cr#* }
      [ "$c" -lt "$w" ] && [ "$r" -lt "$h" ] || continue
      v=$(gdallocationinfo -valonly -b 1 "$f" "$c" "$r")
      echo "pixel $f $c $r $v"
    done
  done
} > expected.txt
