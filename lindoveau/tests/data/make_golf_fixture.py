#!/usr/bin/env python3
"""Writes golf_two_courses.json: an Overpass-style answer for a golf holding an
18-hole course (hole names "Championnat - Trou N") and a separate 9-hole loop
(tagged golf:course=Les Étangs), with greens, tees, hazards, paths and other
features around them. Positions are laid out in metres around (46.5, 6.6)."""
import json, math

LAT0, LON0 = 46.5, 6.6
M_LAT = 111132.0
M_LON = 111320.0 * math.cos(math.radians(LAT0))
elements, next_id = [], [1]

def node(x, y, tags=None):
    nid = next_id[0]; next_id[0] += 1
    e = {"type": "node", "id": nid, "lat": round(LAT0 + y / M_LAT, 7), "lon": round(LON0 + x / M_LON, 7)}
    if tags: e["tags"] = tags
    elements.append(e)
    return nid

def way(wid, pts, tags, closed=False):
    ids = [node(x, y) for x, y in pts]
    if closed: ids.append(ids[0])
    e = {"type": "way", "id": wid, "nodes": ids}
    if tags: e["tags"] = tags
    elements.append(e)
    return wid

def square(cx, cy, h):
    return [(cx - h, cy - h), (cx + h, cy - h), (cx + h, cy + h), (cx - h, cy + h)]

way(1000, [(-1300, -900), (1300, -900), (1300, 900), (-1300, 900)],
    {"leisure": "golf_course", "name": "Golf du Lac"}, closed=True)

wid = 2000
# 18 holes: 1-9 eastward along y=500, 10-18 westward along y=150.
for n in range(1, 19):
    if n <= 9:
        x0, y = -1100 + (n - 1) * 240, 500
        pts = [(x0, y), (x0 + 100, y + 10), (x0 + 200, y)]
    else:
        x0, y = 1100 - (n - 10) * 240, 150
        pts = [(x0, y), (x0 - 100, y - 10), (x0 - 200, y)]
    tags = {"golf": "hole", "ref": str(n), "name": f"Championnat - Trou {n}", "par": "4", "handicap": str(n)}
    way(wid, pts, tags); wid += 1
    gx, gy = pts[-1]
    way(wid, square(gx, gy, 12), {"golf": "green"}, closed=True); wid += 1
    tx, ty = pts[0]
    way(wid, square(tx, ty, 6), {"golf": "tee", "tee": "white"}, closed=True); wid += 1

# 9-hole loop, southern part, tagged by course.
for n in range(1, 10):
    x0, y = -900 + (n - 1) * 200, -500
    tags = {"golf": "hole", "ref": str(n), "name": f"Trou {n}", "golf:course:name": "yes",
            "golf:course": "Les Étangs", "par": "3"}
    way(wid, [(x0, y), (x0 + 150, y)], tags); wid += 1

# A hole line of a neighbouring golf, well outside the outline.
way(wid, [(3000, 0), (3300, 0)], {"golf": "hole", "ref": "1", "name": "Voisin 1"}); wid += 1

# Hazards: a water hazard across hole 2, a bunker beside hole 3, a far pond.
way(3000, square(-860 + 100, 520, 20), {"golf": "water_hazard"}, closed=True)
way(3001, square(-620 + 100, 540, 8), {"golf": "bunker"}, closed=True)
way(3002, square(0, -800, 30), {"natural": "water"}, closed=True)
way(3003, square(-1000, -820, 10), {"golf": "bunker"}, closed=True)
# Paths: a footway inside the golf, a service road outside it, a cart path outside.
way(3100, [(-100, 0), (100, 0)], {"highway": "footway"})
way(3101, [(-2000, 1500), (-1800, 1500)], {"highway": "service"})
way(3102, [(-2000, 1600), (-1800, 1600)], {"golf": "cartpath"})
# Clubhouse, a hedge, and a wood with a clearing (multipolygon relation).
way(3200, square(-1200, 0, 15), {"building": "yes", "golf": "clubhouse"}, closed=True)
way(3201, [(-1300, 800), (-1000, 800)], {"barrier": "hedge"})
way(3300, square(900, -700, 80), {}, closed=True)
way(3301, square(900, -700, 20), {}, closed=True)
elements.append({"type": "relation", "id": 4000, "members": [
    {"type": "way", "ref": 3300, "role": "outer"}, {"type": "way", "ref": 3301, "role": "inner"}],
    "tags": {"type": "multipolygon", "natural": "wood"}})
elements.append({"type": "relation", "id": 4001, "members": [{"type": "way", "ref": 3100, "role": ""}],
                 "tags": {"type": "route", "route": "hiking", "golf": "hole"}})
# Nodes: a pin on hole 1's green, a tee marker, a tree.
node(-900, 500, {"golf": "pin"})
node(-1100, 505, {"golf": "tee"})
node(0, 700, {"natural": "tree"})

with open("golf_two_courses.json", "w", encoding="utf-8") as f:
    json.dump({"version": 0.6, "generator": "Overpass API", "elements": elements}, f, ensure_ascii=False, indent=1)
