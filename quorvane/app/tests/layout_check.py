#!/usr/bin/env python3
"""Checks the layouts the game reported in its log (QUORVANE_DEBUG=interface).

Each report line reads "interface WxH : name@x0,y0,x1,y1[+barre][+coupé] ; ...":
the windows of one settled frame in drawing order (back to front), then the
boxes drawing code marked ("#toasts/0@..."), in window pixels.

Usage: layout_check.py LOG FROM [NAME...]
Every layout reported after line FROM of LOG must hold:
  - every window and box lies on the screen;
  - no two windows of the round overlap (the menu's page, which holds the
    menu's painted boxes, and the centred windows drawn over the round on
    request, the scorecard, the help and the dialogs, are not side windows);
  - the marked boxes of one group ("accueil/…", "lancer/…") do not overlap;
  - every message box ("toasts/…") is wholly visible: no window drawn after
    the messages covers it, and the messages' window shows all it holds;
  - the scorecard shows no scroll bar.
With NAMEs, a layout holding all of them must have been reported too; the
exit code is then 2 while none has been (the caller waits for it).
Prints the number of the last line read, and the faults found (exit 1).
"""
import re
import sys

# Windows that are not side windows of the round: the menu's page, and
# the windows centred over the round while the player asks for them.
OVERLAYS = {"menu_root", "scorecard", "Aide", "ball_choice", "practice_results", "leave_round", "quit"}
# Pixels of overlap forgiven (rounding of the report to whole pixels).
SLACK = 1


def parse(line):
    m = re.search(r"interface (\d+)x(\d+) : (.*)$", line)
    if not m:
        return None
    screen = (int(m.group(1)), int(m.group(2)))
    entries = []
    for part in m.group(3).split(" ; "):
        name, _, rest = part.rpartition("@")
        fields = rest.split("+")
        x0, y0, x1, y1 = (int(v) for v in fields[0].split(","))
        entries.append({
            "name": name.lstrip("#"),
            "box": name.startswith("#"),
            "rect": (x0, y0, x1, y1),
            "flags": set(fields[1:]),
        })
    return screen, entries


def overlap(a, b):
    return (min(a[2], b[2]) - max(a[0], b[0]) > SLACK) and (min(a[3], b[3]) - max(a[1], b[1]) > SLACK)


def is_overlay(name):
    return name in OVERLAYS or name.startswith("Quitter") or name.startswith("dialog")


def faults(screen, entries):
    w, h = screen
    out = []
    for e in entries:
        x0, y0, x1, y1 = e["rect"]
        if x0 < 0 or y0 < 0 or x1 > w or y1 > h:
            out.append(f"{e['name']} {e['rect']} sort de l'écran {w}×{h}")
    windows = [e for e in entries if not e["box"]]
    side = [e for e in windows if not is_overlay(e["name"])]
    for i, a in enumerate(side):
        for b in side[i + 1:]:
            if overlap(a["rect"], b["rect"]):
                out.append(f"{a['name']} {a['rect']} et {b['name']} {b['rect']} se recouvrent")
    boxes = [e for e in entries if e["box"]]
    groups = {}
    for b in boxes:
        groups.setdefault(b["name"].split("/")[0], []).append(b)
    for group in groups.values():
        for i, a in enumerate(group):
            for b in group[i + 1:]:
                if overlap(a["rect"], b["rect"]):
                    out.append(f"{a['name']} {a['rect']} et {b['name']} {b['rect']} se recouvrent")
    names = [e["name"] for e in windows]
    if "toasts" in names:
        after = windows[names.index("toasts") + 1:]
        if "coupé" in windows[names.index("toasts")]["flags"]:
            out.append("les messages ne tiennent pas dans leur fenêtre")
        for t in groups.get("toasts", []):
            for e in after:
                if overlap(t["rect"], e["rect"]):
                    out.append(f"message {t['name']} {t['rect']} caché par {e['name']} {e['rect']}")
    for e in windows:
        if e["name"] == "scorecard" and "barre" in e["flags"]:
            out.append(f"barre de défilement sur la carte de score {e['rect']}")
    return out


def main():
    log, start, wanted = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    found = not wanted
    problems = []
    count = start
    with open(log, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            # A line the game is still writing is read on the next call.
            if not line.endswith("\n"):
                break
            count = number
            if number <= start:
                continue
            parsed = parse(line)
            if not parsed:
                continue
            screen, entries = parsed
            for p in faults(screen, entries):
                problems.append(f"ligne {number} : {p}")
            names = {e["name"] for e in entries}
            if all(n in names for n in wanted):
                found = True
    print(count)
    for p in problems:
        print(p)
    if problems:
        sys.exit(1)
    sys.exit(0 if found else 2)


if __name__ == "__main__":
    main()
