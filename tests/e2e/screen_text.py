#!/usr/bin/env python3
"""Reads the text in one region of a screenshot with tesseract.

  screen_text.py read <png> <x> <y> <w> <h> <words file>
      prints the region's text, one line per line, and keeps the words read with their places
      on the screen in the words file
  screen_text.py find <words file> <phrase>
      prints the screen box "left top right bottom" of the words read most like the phrase, a
      whole line before a part of one; exits 1 when nothing read is like it (a misread letter
      or two still counts)

The region is read twice, from two preparations of the image, and the text printed is the first
reading followed by the second: a misread letter in one reading seldom recurs in the other, and
no misreading makes up an exact text. Typographic quotes, dashes and the ellipsis are read as
their plain forms. A phrase is looked for without the marks read from borders and icons (words
without a letter or digit).
"""

import difflib
import json
import os
import subprocess
import sys
import tempfile
from collections import OrderedDict

SCALE = 3
# How alike a phrase and the words read must be (difflib ratio) to count as the phrase.
MATCH = 0.85
PLAIN = str.maketrans({"\u2018": "'", "\u2019": "'", "\u201c": '"', "\u201d": '"',
                       "\u2013": "-", "\u2014": "-", "\u2026": "..."})

# Both preparations give light text on dark: the page's own, and the dark text of light buttons
# inverted where a blurred copy is bright. The second also drops straight runs longer than any
# letter, the outlines of boxes, in which tesseract does not look for text.
LIGHT_TEXT = ["-colorspace", "Gray", "(", "+clone", "-blur", "0x12", "-threshold", "50%", ")",
              "-compose", "Difference", "-composite"]
WITHOUT_OUTLINES = ["(", "+clone", "-morphology", "Open", "rectangle:30x1", ")",
                    "(", "-clone", "0", "-morphology", "Open", "rectangle:1x30", ")",
                    "(", "-clone", "1,2", "-compose", "Lighten", "-composite", ")",
                    "-delete", "1,2", "-compose", "Minus_Src", "-composite"]
PREPARATIONS = [LIGHT_TEXT, LIGHT_TEXT + WITHOUT_OUTLINES]


def read(png, region, preparation):
    """The words read in the region, in reading order, each (line key, text, screen box)."""
    x, y, w, h = region
    with tempfile.TemporaryDirectory() as work:
        prepared = os.path.join(work, "region.png")
        # Tesseract reads dark text on light, at about three times the screen's size.
        subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                        *preparation, "-negate", "-resize", "%d%%" % (SCALE * 100), prepared],
                       check=True)
        env = dict(os.environ, OMP_THREAD_LIMIT="1")
        tsv = subprocess.run(["tesseract", prepared, "stdout", "--psm", "6", "tsv"],
                             check=True, capture_output=True, text=True, env=env).stdout
    found = []
    for row in tsv.splitlines()[1:]:
        cells = row.split("\t")
        if len(cells) < 12 or cells[0] != "5" or not cells[11].strip():
            continue
        left, top, width, height = (int(c) for c in cells[6:10])
        box = (x + left // SCALE, y + top // SCALE, x + (left + width) // SCALE,
               y + (top + height) // SCALE)
        found.append((tuple(cells[1:5]), cells[11].translate(PLAIN), box))
    return found


def lines(found):
    grouped = OrderedDict()
    for key, text, box in found:
        grouped.setdefault(key, []).append((text, box))
    return list(grouped.values())


def locate(readings, phrase):
    wanted = " ".join(phrase.translate(PLAIN).split())
    count = len(wanted.split())
    best = None
    for line in (line for found in readings for line in lines(found)):
        line = [(text, box) for text, box in line if any(c.isalnum() for c in text)]
        for start in range(max(1, len(line) - count + 1)):
            window = line[start:start + count]
            said = " ".join(text for text, _ in window)
            rank = (difflib.SequenceMatcher(None, said, wanted).ratio(), len(line) == count)
            if rank[0] >= MATCH and (best is None or rank > best[0]):
                best = (rank, [box for _, box in window])
    if best is None:
        return None
    boxes = best[1]
    return (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes),
            max(b[3] for b in boxes))


def main():
    if sys.argv[1] == "read":
        png, region, words_file = sys.argv[2], [int(v) for v in sys.argv[3:7]], sys.argv[7]
        readings = [read(png, region, preparation) for preparation in PREPARATIONS]
        with open(words_file, "w") as out:
            json.dump(readings, out)
        for found in readings:
            for line in lines(found):
                print(" ".join(text for text, _ in line))
        return 0
    with open(sys.argv[2]) as words_file:
        readings = [[(tuple(key), text, tuple(box)) for key, text, box in found]
                    for found in json.load(words_file)]
    box = locate(readings, sys.argv[3])
    if box is None:
        return 1
    print(*box)
    return 0


if __name__ == "__main__":
    sys.exit(main())
