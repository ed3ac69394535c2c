#!/usr/bin/env python3
"""Writes Overpass-style answers for golfs mapped the way real golfs often are:

golf_points.json: "Golf des Pointes", two courses (golf:course Nord and Sud)
  whose greens and tees are mapped only as points (golf=green and golf=tee
  nodes), one Nord hole with no green at all, fairways as areas, a pin node
  on the first green, and a Sud tee lying 22 m from the start of Nord hole 2.

golf_real_map.json: "Golf de Havre-Vieux", an 18-hole course whose holes carry
  ref, par and a descriptive name but no course tag (as on real maps), with
  green, tee and fairway areas, hazards, woods and trees; hole 12 is a
  dogleg with a back tee 25 m beside the other one. A neighbouring 9-hole loop,
  "Les Prés", lies in its own leisure=golf_course area 30 m south of the
  outline, every hole starting or ending within 80 m of it.

golf_du_val.json: "Golf du Val", a club mapped as three leisure=golf_course
  outlines. The front nine lie in the named outline; the back nine in an
  unnamed outline touching its east side, most of them more than 150 m
  beyond it; "Les Bois", a 9-hole course tagged golf:course:name, lies in a
  third outline 30 m south with the same operator, its first hole starting
  by the golf and the others up to a kilometre away. Holes 2 (a par 3), 5
  and 8 start inside long tee strips holding several tee boxes (50 m along
  the line, the line starting 4 m from the strip's back end).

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


def square(cx, cy, h):
    return rect(cx - h, cy - h, cx + h, cy + h)


def unit(a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    n = math.hypot(dx, dy)
    return dx / n, dy / n


NAMES = ["Old Haven", "Les Chênes", "La Falaise", "Le Moulin", "Bellevue", "Les Hérons", "La Source",
         "Le Verger", "Cap au Nord", "Le Retour", "Les Saules", "Le Coude", "La Garenne", "Les Bruyères",
         "Le Belvédère", "La Mare", "Le Chemin Creux", "La Maison"]
PRES = ["Le Ruisseau", "Les Peupliers", "Le Gué", "La Prairie", "Le Lavoir", "Les Joncs", "Le Pré Haut",
        "La Digue", "Le Pont"]


def golf_real_map():
    osm = Osm((1100, 300))
    osm.way(1000, rect(0, -200, 2200, 800), {"leisure": "golf_course", "name": "Golf de Havre-Vieux"}, closed=True)
    osm.way(1100, rect(0, -430, 1700, -230), {"leisure": "golf_course", "name": "Les Prés"}, closed=True)
    # Rows of the 18: 1-5 east at y=700, 6-9 west at y=520, 10-14 east at y=340, 15-18 west at y=-60.
    lengths = [380, 165, 480, 350, 395, 420, 190, 510, 360, 400, 175, 0, 470, 330, 385, 150, 520, 410]
    pars = [4, 3, 5, 4, 4, 4, 3, 5, 4, 4, 3, 4, 5, 4, 4, 3, 5, 4]
    holes = []
    x = 100
    for n in range(1, 19):
        length = lengths[n - 1]
        if n <= 5 or 10 <= n <= 14:
            y = 700 if n <= 5 else 340
            if n == 12:  # dogleg: 200 m east, then 160 m south
                pts = [(x, y), (x + 200, y), (x + 200, y - 160)]
                x += 240
            else:
                pts = [(x, y), (x + length / 2, y + 12), (x + length, y)]
                x += length + 40
        else:
            y = 520 if n <= 9 else -60
            pts = [(x, y), (x - length / 2, y - 12), (x - length, y)]
            x -= length + 40
        holes.append(pts)
        if n in (5, 14):
            x -= 40
        if n == 9:
            x = 100
        if n == 14:
            x = 2080
    wid = 2000
    for n, pts in enumerate(holes, 1):
        osm.way(wid, pts, {"golf": "hole", "ref": str(n), "par": str(pars[n - 1]), "name": NAMES[n - 1]})
        wid += 1
        g = pts[-1]
        osm.way(wid, square(g[0], g[1], 14), {"golf": "green"}, closed=True)
        wid += 1
        d = unit(pts[0], pts[1])
        t = pts[0]
        if n == 12:
            tees = [(t, "white"), ((t[0] + 5, t[1] + 25), "yellow"), ((t[0] + 80 * d[0], t[1] + 80 * d[1]), "red")]
        else:
            tees = [(t, "white"), ((t[0] + 30 * d[0], t[1] + 30 * d[1]), "yellow"),
                    ((t[0] + 60 * d[0], t[1] + 60 * d[1]), "red")]
            if pars[n - 1] == 3:
                tees = tees[:2]
        for (cx, cy), colour in tees:
            osm.way(wid, square(cx, cy, 3), {"golf": "tee", "tee": colour}, closed=True)
            wid += 1
        if pars[n - 1] > 3 and n != 12:
            a = (t[0] + 100 * d[0], t[1] + 100 * d[1])
            e = unit(pts[1], pts[2])
            b = (pts[2][0] - 30 * e[0], pts[2][1] - 30 * e[1])
            nx, ny = -d[1] * 18, d[0] * 18
            osm.way(wid, [(a[0] + nx, a[1] + ny), (b[0] + nx, b[1] + ny), (b[0] - nx, b[1] - ny), (a[0] - nx, a[1] - ny)],
                    {"golf": "fairway"}, closed=True)
            wid += 1
        if n % 3 == 0:
            osm.way(wid, square(g[0] - 25 * d[0], g[1] + 22, 6), {"golf": "bunker"}, closed=True)
            wid += 1
        if n == 1:
            osm.node(g[0] + 4, g[1] - 3, {"golf": "pin"})
    # Water across holes 4 and 13, a wood between the rows, a few trees, the clubhouse, paths.
    osm.way(3000, square(holes[3][1][0], holes[3][1][1] - 40, 20), {"golf": "water_hazard"}, closed=True)
    osm.way(3001, square(holes[12][1][0], holes[12][1][1] + 45, 18), {"natural": "water"}, closed=True)
    osm.way(3002, rect(300, 590, 1700, 630), {"natural": "wood"}, closed=True)
    osm.way(3003, rect(200, 60, 1800, 110), {"landuse": "forest"}, closed=True)
    for k in range(12):
        osm.node(150 + 160 * k, 440 + (k % 3) * 8, {"natural": "tree"})
    osm.way(3004, square(60, 420, 18), {"building": "yes", "golf": "clubhouse"}, closed=True)
    osm.way(3005, [(80, 420), (80, 700), (2100, 700)], {"golf": "cartpath"})
    osm.way(3006, [(20, 780), (2180, 780)], {"highway": "track"})
    # The neighbour's loop: holes going down then up, in its own area.
    x = 60
    for n in range(1, 10):
        down = n % 2 == 1
        pts = [(x, -270), (x + 150, -400)] if down else [(x, -400), (x + 150, -270)]
        osm.way(wid, pts, {"golf": "hole", "ref": str(n), "par": "3", "name": PRES[n - 1]})
        wid += 1
        g = pts[-1]
        osm.way(wid, square(g[0], g[1], 10), {"golf": "green"}, closed=True)
        wid += 1
        osm.node(*pts[0], {"golf": "tee", "tee": "yellow"})
        x += 175
    osm.write("golf_real_map.json")


def strip(t, d, back, ahead, half):
    """A tee strip along the unit direction d: from `back` metres behind t to
    `ahead` metres in front of it, `half` metres to each side."""
    nx, ny = -d[1] * half, d[0] * half
    a = (t[0] - back * d[0], t[1] - back * d[1])
    b = (t[0] + ahead * d[0], t[1] + ahead * d[1])
    return [(a[0] + nx, a[1] + ny), (b[0] + nx, b[1] + ny), (b[0] - nx, b[1] - ny), (a[0] - nx, a[1] - ny)]


def golf_du_val():
    osm = Osm((650, 350))
    club = {"leisure": "golf_course", "name": "Golf du Val", "operator": "SA du Val"}
    osm.way(1000, rect(0, 0, 1300, 700), club, closed=True)
    osm.way(1100, rect(1300, 0, 2900, 700), {"leisure": "golf_course"}, closed=True)
    osm.way(1200, rect(0, -1000, 1100, -30), {"leisure": "golf_course", "name": "Les Bois", "operator": "SA du Val"},
            closed=True)
    # (ref, par, line): front nine in the named outline, back nine in the unnamed one.
    val = [
        (1, 4, [(100, 620), (290, 630), (480, 620)]), (2, 3, [(520, 640), (685, 640)]),
        (3, 5, [(720, 620), (960, 610), (1200, 620)]), (4, 4, [(1200, 480), (850, 480)]),
        (5, 4, [(800, 480), (600, 470), (400, 480)]), (6, 3, [(350, 480), (180, 480)]),
        (7, 4, [(150, 330), (560, 330)]), (8, 5, [(600, 330), (850, 340), (1110, 330)]),
        (9, 4, [(1150, 180), (790, 180)]),
        (10, 4, [(1400, 620), (1800, 620)]), (11, 3, [(1840, 640), (2015, 640)]),
        (12, 5, [(2050, 620), (2290, 610), (2520, 620)]), (13, 4, [(2560, 400), (2180, 400)]),
        (14, 3, [(2140, 400), (1990, 400)]), (15, 4, [(1950, 400), (1550, 400)]),
        (16, 4, [(2560, 180), (2160, 180)]), (17, 5, [(2120, 180), (1860, 170), (1600, 180)]),
        (18, 3, [(1600, 60), (1420, 60)]),
    ]
    names = NAMES
    wid = 2000
    for ref, par, pts in val:
        osm.way(wid, pts, {"golf": "hole", "ref": str(ref), "par": str(par), "name": names[ref - 1]})
        wid += 1
        g = pts[-1]
        osm.way(wid, square(g[0], g[1], 14), {"golf": "green"}, closed=True)
        wid += 1
        t, d = pts[0], unit(pts[0], pts[1])
        if ref in (2, 5, 8):
            osm.way(wid, strip(t, d, 4, 46, 4), {"golf": "tee"}, closed=True)
            wid += 1
        else:
            for k, colour in ((0, "white"), (30, "yellow")):
                osm.way(wid, square(t[0] + k * d[0], t[1] + k * d[1], 3), {"golf": "tee", "tee": colour}, closed=True)
                wid += 1
    osm.way(3000, square(700, 90, 15), {"building": "yes", "golf": "clubhouse"}, closed=True)
    bois = [
        (1, 4, [(100, -60), (100, -360)]), (2, 3, [(150, -400), (150, -560)]),
        (3, 4, [(200, -600), (200, -950)]), (4, 4, [(260, -950), (560, -950)]),
        (5, 3, [(600, -920), (600, -760)]), (6, 4, [(650, -720), (650, -400)]),
        (7, 4, [(700, -330), (1000, -330)]), (8, 3, [(1020, -400), (1020, -580)]),
        (9, 4, [(950, -640), (700, -450), (600, -120)]),
    ]
    for ref, par, pts in bois:
        osm.way(wid, pts, {"golf": "hole", "ref": str(ref), "par": str(par), "golf:course:name": "Les Bois"})
        wid += 1
        g = pts[-1]
        osm.way(wid, square(g[0], g[1], 10), {"golf": "green"}, closed=True)
        wid += 1
        osm.way(wid, square(pts[0][0], pts[0][1], 3), {"golf": "tee", "tee": "yellow"}, closed=True)
        wid += 1
    osm.write("golf_du_val.json")


golf_points()
golf_real_map()
golf_du_val()
