#!/usr/bin/env python3
"""Builds the hand-made test course "trois-chenes" (stdlib only).

Writes <out>/course.json, <out>/vegetation.json, <out>/terrain/height.png and
<out>/terrain/surface.png. course.json is printed the way the package writer
prints it (keys sorted, two-space indent, no final line break) and the
vegetation file as one compact line with keys in declared order, so the files
double as golden files for byte-identical saves.

Usage: make_fixture.py OUT_DIR

The game's copy under assets/courses/trois-chenes also carries preview.png,
the course card's picture: after regenerating it, run
build/lindoveau/lindoveau-preview assets/courses/trois-chenes (a test checks
that the committed picture is the one drawn from the current files).
"""
import json
import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT, CELL = 320, 240, 1.0       # 320 m x 240 m, one sample per metre so greens show their contours
MIN_X, MAX_Y = -160.0, 120.0
MIN_Z, MAX_Z = 100.0, 112.0
WATER_LEVEL = 102.5


def r2(v):
    return float(round(v, 2))


def smoothstep(e0, e1, v):
    t = max(0.0, min(1.0, (v - e0) / (e1 - e0)))
    return t * t * (3.0 - 2.0 * t)


def base_ground(x, y):
    """Rolling parkland, metres: slopes of a few percent, a hollow for the pond."""
    z = 106.0 + 1.6 * math.sin(x / 70.0) + 0.9 * math.cos(y / 50.0) + 0.002 * x
    return z - 2.6 * math.exp(-((x - 45.0) ** 2 + (y - 2.0) ** 2) / (2 * 30.0 ** 2))


def circle(cx, cy, radius, n=12):
    return [[r2(cx + radius * math.cos(2 * math.pi * i / n)),
             r2(cy + radius * math.sin(2 * math.pi * i / n))] for i in range(n)]


def p3(x, y):
    return [r2(x), r2(y), r2(ground(x, y))]


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 < 1e-12 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def inside(poly, x, y):
    c = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (y < yi) != (y < yj) and x < (y - yi) * (xj - xi) / (yj - yi) + xi:
            c = not c
        j = i
    return c


def ring_dist(poly, x, y):
    return min(seg_dist(x, y, *poly[i], *poly[(i + 1) % len(poly)]) for i in range(len(poly)))


def toward(a, b, d):
    """Point d metres from a toward b."""
    length = math.hypot(b[0] - a[0], b[1] - a[1])
    return (a[0] + (b[0] - a[0]) * d / length, a[1] + (b[1] - a[1]) * d / length)


# ---- Layout -------------------------------------------------------------------------

HOLES = [
    # number, par, back tee, green centre, handicap, hazards, name
    (1, 3, (-130.0, -90.0), (-30.0, -20.0), 3, [1], "Le Ruisseau"),
    (2, 4, (-10.0, -100.0), (110.0, 80.0), 1, [2], None),
    (3, 3, (130.0, 40.0), (10.0, 80.0), 2, [3], "Les Chênes"),
]
BUNKER_1 = circle(-18.0, -34.0, 5.0, 8)
POND_2 = [[30.0, -10.0], [55.0, -15.0], [62.0, 5.0], [45.0, 18.0], [28.0, 8.0]]
BUNKER_3 = circle(26.0, 72.0, 5.0, 8)
BUILDING = [[-150.0, 100.0], [-135.0, 100.0], [-135.0, 112.0], [-150.0, 112.0]]
WOODS = [[-150.0, -10.0], [-95.0, -10.0], [-95.0, 60.0], [-150.0, 60.0]]
CART_PATH = [(-120.0, -100.0), (-20.0, -60.0), (60.0, -80.0), (140.0, 20.0)]
GREEN_POLYGONS = [circle(green[0], green[1], 12.0) for _, _, _, green, *_ in HOLES]
# The par 4 plays over the pond: its landing area and lay-up lie beyond it.
LANDING_SHARE = 0.72


# ---- Shaping -------------------------------------------------------------------------
# Each green sits in a complex (green, collar, approach) shaped on its own and
# blended into the parkland: a main tilt rising from front to back, steeper on
# the false front and the back edge, a gentle cross fall and one soft swell,
# which leaves the middle of the green (where the pins go) at about 1.5 %.

GREEN_RADIUS = 12.0
COMPLEX_INNER, COMPLEX_OUTER = 16.0, 45.0   # metres from the green centre
# Per green: cross fall (rise per metre to the left of the play line) and the
# soft swell (along, across, height, spread in metres).
GREEN_SHAPES = {
    1: (0.006, (6.0, -6.0, 0.05, 3.5)),
    2: (-0.007, (7.0, 5.0, 0.05, 3.5)),
    3: (0.003, (6.0, 6.5, 0.04, 3.5)),
}


def green_frame(number):
    _, _, back, green, *_ = next(h for h in HOLES if h[0] == number)
    length = math.hypot(green[0] - back[0], green[1] - back[1])
    u = ((green[0] - back[0]) / length, (green[1] - back[1]) / length)
    return green, u, (-u[1], u[0])


def tilt_rate(a):
    """Rise per metre along the play line, a metres past the green centre."""
    return 0.013 + 0.012 * (1.0 - smoothstep(-9.0, -5.0, a)) + 0.005 * smoothstep(5.0, 9.0, a)


def tilt_height(a, step=0.05):
    n = int(abs(a) / step) + 1
    h = sum(tilt_rate(a * (i + 0.5) / n) for i in range(n)) * a / n
    return h


def green_complex(number, x, y):
    """Height of the green complex above the parkland at its centre."""
    (cx, cy), u, v = green_frame(number)
    cross, (sa, sb, sh, ss) = GREEN_SHAPES[number]
    a = (x - cx) * u[0] + (y - cy) * u[1]
    b = (x - cx) * v[0] + (y - cy) * v[1]
    swell = sh * math.exp(-((a - sa) ** 2 + (b - sb) ** 2) / (2 * ss * ss))
    return base_ground(cx, cy) + tilt_height(a) + cross * b + swell


def shaped_ground(x, y):
    """Parkland, green complexes and pond banks, before bunkers and tees."""
    z = base_ground(x, y)
    for number, _, _, (cx, cy), *_ in HOLES:
        r = math.hypot(x - cx, y - cy)
        w = 1.0 - smoothstep(COMPLEX_INNER, COMPLEX_OUTER, r)
        if w > 0.0:
            z = w * green_complex(number, x, y) + (1.0 - w) * z
    d = ring_dist(POND_2, x, y)
    if not inside(POND_2, x, y) and d < 8.0:
        bank = WATER_LEVEL + 0.2
        z = bank + (z - bank) * smoothstep(0.0, 8.0, d) if z > bank else z
    return z


BUNKER_DEPTH, LIP_HEIGHT, LIP_WIDTH = 0.5, 0.18, 1.2


def ground(x, y):
    """The finished terrain, metres."""
    if inside(POND_2, x, y):
        return WATER_LEVEL - 0.6
    z = shaped_ground(x, y)
    for poly in (BUNKER_1, BUNKER_3):
        d = ring_dist(poly, x, y)
        if inside(poly, x, y):
            z -= BUNKER_DEPTH * smoothstep(0.0, 2.0, d)
        elif d < LIP_WIDTH:
            # The lip fades out on the collar so the putting surface keeps its own slope.
            to_green = min(0.0 if inside(g, x, y) else ring_dist(g, x, y) for g in GREEN_POLYGONS)
            z += LIP_HEIGHT * (1.0 - smoothstep(0.0, LIP_WIDTH, d)) * smoothstep(0.5, 1.5, to_green)
    for _, _, back, green, *_ in HOLES:
        for tee in (back, toward(back, green, 15.0)):
            d = math.hypot(x - tee[0], y - tee[1])
            if d < 8.0:
                z = shaped_ground(*tee) + (z - shaped_ground(*tee)) * smoothstep(5.0, 8.0, d)
    return z


def make_hole(number, par, back, green, handicap, hazards, name):
    front = toward(back, green, 15.0)
    length_back = math.hypot(green[0] - back[0], green[1] - back[1])
    tees = [
        {"name": "blanc", "position": p3(*back), "length_m": r2(length_back), "source": "manual"},
        {"name": "rouge", "position": p3(*front), "length_m": r2(length_back - 15.0),
         "source": "manual"},
    ]
    poly = circle(green[0], green[1], 12.0)
    gz = r2(ground(*green))
    pins = []
    for day, (dx, dy) in zip(["thursday", "friday", "saturday", "sunday"],
                             [(0.0, 0.0), (4.0, 3.0), (-4.0, -2.0), (3.0, -5.0)]):
        pins.append({"day": day, "position": p3(green[0] + dx, green[1] + dy),
                     "source": "manual" if day == "thursday" else "estimated"})
    mid = toward(back, green, length_back * LANDING_SHARE)
    path = [p3(*back), p3(*mid), [r2(green[0]), r2(green[1]), gz]] if par > 3 else \
        [p3(*back), [r2(green[0]), r2(green[1]), gz]]
    aim = [p3(*mid)] if par > 3 else [[r2(green[0]), r2(green[1]), gz]]
    return {
        "number": number, "name": name, "par": par, "par_source": "manual",
        "handicap": handicap, "handicap_source": "manual",
        "tees": tees,
        "green": {"centroid": [r2(green[0]), r2(green[1]), gz], "polygon": poly, "source": "manual"},
        "pins": pins, "aim_points": aim, "path": path, "path_source": "inferred",
        "hazards": hazards,
    }


def package():
    holes = [make_hole(*h) for h in HOLES]
    surfaces = []
    table = [
        ("outside", 0.2, 0.6, 0.35, 0.3), ("rough", 0.25, 0.55, 0.25, 0.4),
        ("fairway", 0.35, 0.4, 0.12, 0.7), ("green", 0.3, 0.35, 0.065, 0.9),
        ("tee", 0.35, 0.4, 0.12, 0.7), ("bunker", 0.1, 0.8, 0.6, 0.2),
        ("water", 0.0, 1.0, 1.0, 0.0), ("cartpath", 0.55, 0.25, 0.04, 0.5),
        ("fringe", 0.32, 0.38, 0.09, 0.8), ("woods", 0.2, 0.6, 0.35, 0.3),
        ("building", 0.5, 0.3, 0.1, 0.3), ("driving_range", 0.35, 0.4, 0.12, 0.7),
    ]
    for i, (name, rest, fric, roll, spin) in enumerate(table):
        surfaces.append({"id": i, "name": name, "physics": {
            "restitution": rest, "friction": fric, "rolling_resistance": roll,
            "spin_retention": spin, "calibrated": False}})
    hazards = [
        {"id": 1, "kind": "bunker", "polygon": BUNKER_1, "drop_zone": None, "source": "manual"},
        {"id": 2, "kind": "penalty_red", "polygon": POND_2, "drop_zone": p3(40.0, -25.0),
         "source": "manual", "water_level": WATER_LEVEL},
        {"id": 3, "kind": "bunker", "polygon": BUNKER_3, "drop_zone": None, "source": "manual"},
    ]
    par_total = sum(h["par"] for h in holes)
    return {
        "format": "vask",
        "format_version": "0.2.0",
        "generator": {"name": "fait main", "version": "1", "generated_at": "2025-01-15T12:00:00Z"},
        "course": {
            "name": "Golf des Trois Chênes", "public_name": "Golf des Trois Chênes",
            "facility_name": None, "osm_ref": None, "country": None, "architect": None,
            "holes_count": len(holes), "par_total": par_total,
            "ratings": [{"tee": "blanc", "course_rating": 54.2, "slope": 98},
                        {"tee": "rouge", "course_rating": None, "slope": None}],
            "recommended": {"stimp": 9.5, "green_firmness": "medium", "fairway_firmness": "firm",
                            "elevation_m": 106.0, "source": "manual"},
        },
        "frame": {"origin_lat": 45.1885, "origin_lon": 5.7245, "projection": "local_tangent_plane",
                  "axes": "x=east,y=north,z=up", "units": "m", "vertical_datum": "EGM2008"},
        "terrain": {"heightmap": "terrain/height.png", "surface_map": "terrain/surface.png",
                    "ortho": None, "mesh": None, "width": WIDTH, "height": HEIGHT,
                    "cell_size": CELL, "min_x": MIN_X, "max_y": MAX_Y,
                    "min_z": MIN_Z, "max_z": MAX_Z},
        "surfaces": surfaces,
        "holes": holes,
        "hazards": hazards,
        "out_of_bounds": {
            "polygon": [[-156.0, -116.0], [156.0, -116.0], [156.0, 116.0], [-156.0, 116.0]],
            "source": "manual",
            "exclusions": [BUILDING],
            "lines": [{"points": [[-156.0, -116.0], [156.0, -116.0]], "kind": "fence",
                       "source": "manual"}],
        },
        "conditions": {"stimp": 10.0, "green_firmness": "medium", "fairway_firmness": "medium",
                       "wind_speed_mps": 0.0, "wind_direction_deg": 0.0, "altitude_m": 0.0},
        "vegetation": "vegetation.json",
        "sources": [{"name": "Parcours de test", "provider": "Quorvane", "license": "CC0-1.0",
                     "attribution": "Parcours fictif fait à la main",
                     "url": "https://example.invalid/quorvane"}],
        "legal": {"unofficial": False, "notice": "Parcours fictif, sans lien avec un golf réel.",
                  "data_license": "CC0-1.0"},
        "quality": {"tier": "manual", "warnings": ["relief et surfaces synthétiques"]},
    }


def add_extensions(pkg):
    holes = pkg["holes"]
    pkg["tee_sets"] = [
        {"name": "Blancs", "color": "white", "holes": [0] * len(holes),
         "total_length_m": r2(sum(h["tees"][0]["length_m"] for h in holes))},
        {"name": "Rouges", "color": "red", "holes": [1] * len(holes),
         "total_length_m": r2(sum(h["tees"][1]["length_m"] for h in holes))},
    ]
    for (number, par, back, green, *_), hole in zip(HOLES, holes):
        front = toward(green, back, 11.0)
        rear = toward(green, back, -11.0)
        hole["green_front"] = p3(*front)
        hole["green_back"] = p3(*rear)
        if par > 3:
            hole["layups"] = [p3(*toward(back, green, 150.0))]
        hole["tees"][0]["color"] = "white"
        hole["tees"][1]["color"] = "red"


# ---- Images ---------------------------------------------------------------------------

def cell_centre(c, r):
    return MIN_X + (c + 0.5) * CELL, MAX_Y - (r + 0.5) * CELL


COLLAR_WIDTH = 1.5                                   # fringe round every green
APPROACH_LENGTH, APPROACH_HALF_WIDTH = 30.0, 9.0     # fairway cut in front of every green


def surface_at(x, y, pkg):
    if x < MIN_X + 4 or x > -MIN_X - 4 or y < MAX_Y - HEIGHT * CELL + 4 or y > MAX_Y - 4:
        return 0
    for hole in pkg["holes"]:
        poly = hole["green"]["polygon"]
        if inside(poly, x, y):
            return 3
    for h in pkg["hazards"]:
        if inside(h["polygon"], x, y):
            return 6 if h["kind"].startswith("penalty") else 5
    if inside(BUILDING, x, y):
        return 10
    for hole in pkg["holes"]:
        if ring_dist(hole["green"]["polygon"], x, y) < COLLAR_WIDTH:
            return 8
        for tee in hole["tees"]:
            if math.hypot(x - tee["position"][0], y - tee["position"][1]) < 5.0:
                return 4
    for a, b in zip(CART_PATH, CART_PATH[1:]):
        if seg_dist(x, y, *a, *b) < 2.0:
            return 7
    for hole in pkg["holes"]:
        tee, centre = hole["tees"][0]["position"], hole["green"]["centroid"]
        approach = toward(centre, tee, APPROACH_LENGTH)
        if seg_dist(x, y, centre[0], centre[1], approach[0], approach[1]) < APPROACH_HALF_WIDTH:
            return 2
        if hole["par"] > 3:
            start = toward(tee, centre, 60.0)
            if seg_dist(x, y, start[0], start[1], centre[0], centre[1]) < 14.0:
                return 2
    if inside(WOODS, x, y):
        return 9
    return 1


def height_sample(z):
    v = (z - MIN_Z) / max(MAX_Z - MIN_Z, 1e-6) * 65535.0
    v = math.floor(v + 0.5) if v >= 0 else -math.floor(-v + 0.5)
    return int(max(0, min(65535, v)))


def png(path, width, height, depth, rows):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    raw = b"".join(b"\x00" + row for row in rows)
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, 0, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def write_images(out, pkg):
    os.makedirs(os.path.join(out, "terrain"), exist_ok=True)
    heights, surfaces = [], []
    for r in range(HEIGHT):
        hrow, srow = bytearray(), bytearray()
        for c in range(WIDTH):
            x, y = cell_centre(c, r)
            code = surface_at(x, y, pkg)
            z = ground(x, y)
            hrow += struct.pack(">H", height_sample(z))
            srow.append(code)
        heights.append(bytes(hrow))
        surfaces.append(bytes(srow))
    png(os.path.join(out, "terrain", "height.png"), WIDTH, HEIGHT, 16, heights)
    png(os.path.join(out, "terrain", "surface.png"), WIDTH, HEIGHT, 8, surfaces)


# ---- Vegetation -----------------------------------------------------------------------

def trees():
    out = []
    sources = ["osm", "procedural", "lidar"]
    for i in range(6):
        for j in range(4):
            x = -146.0 + i * 9.5 + (j % 2) * 3.0
            y = -5.0 + j * 16.0
            out.append({"position": p3(x, y), "height": r2(9.0 + (i * 7 + j * 3) % 9),
                        "crown_radius": r2(2.5 + ((i + j) % 4) * 0.75), "kind": "tree",
                        "source": sources[(i + j) % 3]})
    for k in range(5):   # a row of oaks along the third hole
        x, y = 120.0 - k * 24.0, 100.0
        out.append({"position": p3(x, y), "height": 14.5, "crown_radius": 4.25,
                    "kind": "tree", "source": "osm"})
    return out


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    pkg = package()
    write_images(out, pkg)
    add_extensions(pkg)
    with open(os.path.join(out, "course.json"), "w", encoding="utf-8") as f:
        f.write(json.dumps(pkg, sort_keys=True, indent=2, ensure_ascii=False))
    veg = {"format": "vask-vegetation", "format_version": "0.2.0", "instances": trees()}
    with open(os.path.join(out, "vegetation.json"), "w", encoding="utf-8") as f:
        f.write(json.dumps(veg, separators=(",", ":"), ensure_ascii=False))


if __name__ == "__main__":
    main()
