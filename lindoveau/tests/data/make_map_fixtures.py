#!/usr/bin/env python3
"""Writes Overpass-style answers for golfs mapped the way real golfs often are:

golf_points.json: "Golf des Pointes", two courses (golf:course Nord and Sud)
  whose greens and tees are mapped only as points (golf=green and golf=tee
  nodes), one Nord hole with no green at all, fairways as areas, a pin node
  on the first green, and a Sud tee lying 22 m from the start of Nord hole 2.

Positions are laid out in metres; each golf's outline is centred on
(48.8, 2.1), so that the build's local frame is the layout shifted by the
outline's centre. Metres per degree are the build's own (WGS84 at 48.8°)."""
import json, math

LAT0, LON0 = 48.8, 2.1
_W = 1.0 - 0.00669437999014 * math.sin(math.radians(LAT0)) ** 2
M_LAT = 6335439.327292829 / _W ** 1.5 * math.pi / 180.0
M_LON = math.cos(math.radians(LAT0)) * 6378137.0 / math.sqrt(_W) * math.pi / 180.0


class Osm:
    def __init__(self, centre):
        self.elements, self.next_node = [], 1
        self.cx, self.cy = centre

    def node(self, x, y, tags=None):
        nid = self.next_node
        self.next_node += 1
        e = {"type": "node", "id": nid, "lat": round(LAT0 + (y - self.cy) / M_LAT, 9),
             "lon": round(LON0 + (x - self.cx) / M_LON, 9)}
        if tags:
            e["tags"] = tags
        self.elements.append(e)
        return nid

    def way(self, wid, pts, tags, closed=False):
        ids = [self.node(x, y) for x, y in pts]
        if closed:
            ids.append(ids[0])
        e = {"type": "way", "id": wid, "nodes": ids}
        if tags:
            e["tags"] = tags
        self.elements.append(e)

    def write(self, name):
        with open(name, "w", encoding="utf-8") as f:
            json.dump({"version": 0.6, "generator": "Overpass API", "elements": self.elements}, f,
                      ensure_ascii=False, indent=1)


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def golf_points():
    osm = Osm((400, 0))
    osm.way(1000, rect(-100, -300, 900, 300), {"leisure": "golf_course", "name": "Golf des Pointes"}, closed=True)
    nord = [
        (2001, 1, "4", [(0, 150), (150, 160), (300, 150)], (310, 158)),
        (2002, 2, None, [(330, 120), (500, 60), (620, 60)], (625, 60)),
        (2003, 3, "3", [(640, 20), (780, -60)], None),  # no green mapped at all
    ]
    for wid, ref, par, pts, green in nord:
        tags = {"golf": "hole", "ref": str(ref), "golf:course": "Nord"}
        if par:
            tags["par"] = par
        osm.way(wid, pts, tags)
        if green:
            osm.node(*green, {"golf": "green"})
        osm.node(*pts[0], {"golf": "tee", "tee": "yellow"})
    osm.node(-20, 150, {"golf": "tee", "tee": "white"})  # back tee of Nord 1
    osm.node(313, 161, {"golf": "pin"})
    sud = [
        (2011, 1, [(340, 140), (480, 260)], (488, 266)),
        (2012, 2, [(500, 240), (700, 250)], (705, 250)),
    ]
    for wid, ref, pts, green in sud:
        osm.way(wid, pts, {"golf": "hole", "ref": str(ref), "golf:course": "Sud", "par": "4"})
        osm.node(*green, {"golf": "green"})
        osm.node(*pts[0], {"golf": "tee", "tee": "red"})
    osm.way(3001, [(60, 140), (240, 145), (240, 170), (60, 165)], {"golf": "fairway"}, closed=True)
    osm.way(3002, [(380, 90), (560, 45), (565, 70), (385, 115)], {"golf": "fairway"}, closed=True)
    osm.way(3003, [(670, 5), (740, -35), (750, -20), (680, 20)], {"golf": "fairway"}, closed=True)
    osm.write("golf_points.json")


golf_points()
