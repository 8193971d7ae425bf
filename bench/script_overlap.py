#!/usr/bin/python3
"""How closely charart-cli draws lines of other scripts to hb-view: for each
line, the art's width in pieces against hb-view's advance at the same em,
and the intersection over union of their inks (the best of a few pixels'
nudge each way), as tests/scripts.py measures them.

The right-to-left lines are drawn in DejaVu Sans (-f). The Hindi and Thai
phrases are drawn as charart picks their faces, with no -f: the face
compared is the first of fontconfig's for the language whose art (-f FILE)
in the last build given
is the art charart-cli draws without -f and that holds every letter of
the line (another face's -f may fall back to the same one), so hb-view
draws what charart drew with.

usage: bench/script_overlap.py CHARART_CLI [CHARART_CLI ...]
See bench/README.md.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests"))
import scripts  # noqa: E402

import subprocess  # noqa: E402

from fontTools.ttLib import TTFont  # noqa: E402

LINES = ["مرحبا", "سلام عليكم", "\u07d2\u07de\u07cf", "שלום עולם", "(مرحبا)", "ab مرحبا", "مرحبا ab سلام"]
# A Hindi headline and a Thai phrase, with the language fontconfig finds
# their faces for.
PICKED = [("hi", "नमस्ते दुनिया"), ("hi", "हिन्दी समाचार"), ("th", "สวัสดีครับ"), ("th", "ภาษาไทย")]


def picked_face(language, line, folder):
    """The face charart-cli draws `line` in without -f, or None."""
    listed = subprocess.run(["fc-match", "-s", "--format=%{file}\n", ":lang=" + language],
                            capture_output=True, text=True).stdout.split()
    listed += sorted(subprocess.run(["fc-list", ":lang=" + language, "file"], capture_output=True,
                                    text=True).stdout.replace(":", "").split())
    letters = {ord(c) for c in line if not c.isspace()}
    drawn = scripts.rows_of([], line, folder)
    for face in dict.fromkeys(listed):
        if not face.endswith((".ttf", ".otf")):
            continue
        cmap = TTFont(face, fontNumber=0).getBestCmap()
        if letters <= set(cmap) and scripts.rows_of(["-f", face], line, folder) == drawn:
            return face
    return None


def main():
    clis = [os.path.abspath(path) for path in sys.argv[1:]]
    if not clis:
        sys.exit(__doc__.strip())
    print("line\tadvance\t" + "\t".join(f"width,IoU [{k + 1}]" for k in range(len(clis))))
    with tempfile.TemporaryDirectory() as folder:
        for line in LINES:
            hb = scripts.hb_view_ink(scripts.DEJAVU, line, folder)
            cells = [scripts.advance(scripts.DEJAVU, line, folder)]
            for cli in clis:
                scripts.CLI = cli
                rows = scripts.rows_of(["-f", scripts.DEJAVU], line, folder)
                cells.append(f"{len(rows[0])},{scripts.overlap(scripts.ink_of_rows(rows), hb):.3f}")
            print(line + "\t" + "\t".join(str(c) for c in cells))
        for language, line in PICKED:
            # The face as the last build picks it; the others are measured
            # against the same face.
            scripts.CLI = clis[-1]
            face = picked_face(language, line, folder)
            if face is None:
                print(line + "\tno face found")
                continue
            hb = scripts.hb_view_ink(face, line, folder)
            cells = [f"{scripts.advance(face, line, folder)} ({os.path.basename(face)})"]
            for cli in clis:
                scripts.CLI = cli
                rows = scripts.rows_of([], line, folder)
                cells.append(f"{len(rows[0])},{scripts.overlap(scripts.ink_of_rows(rows), hb):.3f}")
            print(line + "\t" + "\t".join(cells))
    for k, cli in enumerate(clis):
        print(f"[{k + 1}] {cli}")


if __name__ == "__main__":
    main()
