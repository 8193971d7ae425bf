#!/usr/bin/python3
"""How closely charart-cli draws lines of other scripts to hb-view: for each
line, the art's width in pieces against hb-view's advance at the same em,
and the intersection over union of their inks (the best of a few pixels'
nudge each way), as tests/scripts.py measures them.

usage: bench/script_overlap.py CHARART_CLI [CHARART_CLI ...]
See bench/README.md.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests"))
import scripts  # noqa: E402

LINES = ["مرحبا", "سلام عليكم", "\u07d2\u07de\u07cf", "שלום עולם", "(مرحبا)", "ab مرحبا", "مرحبا ab سلام"]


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
    for k, cli in enumerate(clis):
        print(f"[{k + 1}] {cli}")


if __name__ == "__main__":
    main()
