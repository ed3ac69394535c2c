#!/usr/bin/env python3
"""Where a flat-coloured panel lies in a screenshot.

Reads a binary PPM (P6) and prints "x0 y0 x1 y1 width height" of the panel
painted in the given colour: the rows holding a run of at least MIN_RUN
pixels within TOLERANCE of it (narrower panels of that colour are left
out), and the extent of those runs. Nothing found prints "none".
A channel may also be given as a range LOW:HIGH (then the tolerance does not
apply to it): a translucent panel takes some of the colour behind it.
Usage: panel_box.py <picture.ppm> <r> <g> <b> [tolerance] [min_run]
"""
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit("pas une image PPM binaire 8 bits")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos:pos + width * height * 3]


def channel_range(text, tolerance):
    """(low, high) of one channel: "LOW:HIGH", or a value and the tolerance."""
    if ":" in text:
        low, high = text.split(":")
        return int(low), int(high)
    value = int(text)
    return value - tolerance, value + tolerance


def longest_runs(width, height, pixels, ranges):
    """For each row, the longest run of matching pixels: (length, first x)."""
    (rl, rh), (gl, gh), (bl, bh) = ranges
    out = []
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        run = best = best_x = 0
        for x in range(width):
            i = 3 * x
            if rl <= row[i] <= rh and gl <= row[i + 1] <= gh and bl <= row[i + 2] <= bh:
                run += 1
                if run > best:
                    best, best_x = run, x - run + 1
            else:
                run = 0
        out.append((best, best_x))
    return out


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    path = sys.argv[1]
    tolerance = int(sys.argv[5]) if len(sys.argv) > 5 else 6
    ranges = [channel_range(v, tolerance) for v in sys.argv[2:5]]
    min_run = int(sys.argv[6]) if len(sys.argv) > 6 else 60
    width, height, pixels = read_ppm(path)
    rows = [(y, x, n) for y, (n, x) in enumerate(longest_runs(width, height, pixels, ranges))
            if n >= min_run]
    if not rows:
        print("none")
        return
    x0 = min(x for _, x, _ in rows)
    x1 = max(x + n - 1 for _, x, n in rows)
    print(x0, rows[0][0], x1, rows[-1][0], width, height)


if __name__ == "__main__":
    main()
