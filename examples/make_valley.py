#!/usr/bin/python3
"""Writes examples/valley.txt, the survey points of the example site: a valley.

The file is a text point file, one point a row, "x y z" in metres separated by one
blank, three decimals, no header. The points are projected coordinates of a
transverse Mercator grid (easting, northing, height above sea level):

  easting   x from 512000 to 512480
  northing  y from 6791000 to 6791360
  height    z from about 141 to about 179

The valley's axis runs through (512240, 6791180) towards the north-east (bearing
60 degrees from north). Along the axis, u metres from that point, the floor rises
by 3 %; across it, v metres from the axis, the sides rise by 18 m towards a shoulder
60 m out and then a further 2.5 m every 100 m. On top lies a gentle swell of half a
metre. So

  z = 150 + 0.03 u + 18 (1 - exp(-(v / 60)^2)) + 0.025 |v| + 0.5 sin(u / 35) cos(v / 40)

POINTS points are drawn uniformly over the rectangle with a fixed seed, so that
the same file comes out every time; the four corners come first. Run with
Debian's /usr/bin/python3 and no other module than the standard library:

  examples/make_valley.py [OUTPUT] [--points N]

OUTPUT defaults to valley.txt beside this script; N (4 to 1000000) to POINTS. A
smaller valley, the same valley sampled more thinly, is what the tests play the
site session on in every language.

POINTS is 3000: the site session (examples/site-session.json) imports about 2050
of them and plays in about two seconds per plug-in on a warm build, far inside
the demo's two minutes for both; the terrain's triangulation and the volumes
grow with the count, so keep it to a few thousand.
"""

import math
import os
import random
import sys

SEED = 44
POINTS = 3000
MAX_POINTS = 1000000
X0, X1 = 512000.0, 512480.0
Y0, Y1 = 6791000.0, 6791360.0
AXIS_X, AXIS_Y = 512240.0, 6791180.0
BEARING = math.radians(60.0)  # from north, clockwise


def height(x, y):
    dx, dy = x - AXIS_X, y - AXIS_Y
    # Along the axis (bearing 60 degrees) and across it, to the left positive.
    along = (math.sin(BEARING), math.cos(BEARING))
    u = dx * along[0] + dy * along[1]
    v = -dx * along[1] + dy * along[0]
    return (150.0 + 0.03 * u + 18.0 * (1.0 - math.exp(-((v / 60.0) ** 2))) + 0.025 * abs(v)
            + 0.5 * math.sin(u / 35.0) * math.cos(v / 40.0))


def points(count):
    rng = random.Random(SEED)
    out = [(X0, Y0), (X1, Y0), (X1, Y1), (X0, Y1)]
    while len(out) < count:
        out.append((rng.uniform(X0, X1), rng.uniform(Y0, Y1)))
    return out


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    args = list(argv[1:])
    count = POINTS
    if "--points" in args:
        at = args.index("--points")
        try:
            count = int(args[at + 1])
        except (IndexError, ValueError):
            count = 0
        if not 4 <= count <= MAX_POINTS:
            sys.exit("make_valley.py: --points needs a whole number from 4 to %d" % MAX_POINTS)
        del args[at:at + 2]
    target = args[0] if args else os.path.join(here, "valley.txt")
    rows = ["%.3f %.3f %.3f\n" % (x, y, height(x, y)) for x, y in points(count)]
    with open(target, "w", encoding="ascii", newline="\n") as f:
        f.writelines(rows)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
