#!/usr/bin/python3
"""Whether braille art lines up: in every face installed that draws braille
patterns, and in the faces fontconfig picks for U+2800, whether all 256
patterns (U+2800 to U+28FF) are there and take one advance, and that
advance against the em.

Needs python3-fonttools (scripts/packages.txt).

usage: bench/braille_advances.py
"""
import subprocess
import sys

from fontTools.ttLib import TTCollection, TTFont

PATTERNS = range(0x2800, 0x2900)
# What a page or a chat asks fontconfig for, with the braille pattern.
REQUESTS = ["sans-serif", "serif", "monospace", "Noto Sans CJK SC", "WenQuanYi Zen Hei"]


def fc(*arguments):
    return subprocess.run(["fc-" + arguments[0], *arguments[1:]], capture_output=True, text=True,
                          check=True).stdout


def faces():
    """(family, file, index) of each face fontconfig knows that has U+2800."""
    found = []
    for line in fc("list", ":charset=2800", "family", "file", "index").splitlines():
        path, rest = line.split(": ", 1)
        family = rest.split(":")[0].split(",")[0]
        index = int(rest.split("index=")[1]) if "index=" in rest else 0
        found.append((family, path, index))
    return sorted(set(found))


def advances(path, index):
    font = TTCollection(path).fonts[index] if path.endswith((".ttc", ".otc")) else TTFont(path)
    cmap = font.getBestCmap()
    em = font["head"].unitsPerEm
    present = [c for c in PATTERNS if c in cmap]
    return len(present), sorted({font["hmtx"][cmap[c]][0] for c in present}), em


def main():
    print("face                           file                                   patterns  advances (em)")
    for family, path, index in faces():
        count, widths, em = advances(path, index)
        verdict = "one advance" if count == 256 and len(widths) == 1 else "DOES NOT LINE UP"
        shown = ", ".join(f"{w / em:.3f}" for w in widths[:4]) + (" …" if len(widths) > 4 else "")
        print(f"{family[:30]:30} {path.split('/')[-1][:38]:38} {count:8}  {shown:12} {verdict}")
    print()
    print("what fontconfig picks for U+2800:")
    for request in REQUESTS:
        picked = fc("match", "-f", "%{family[0]}|%{file}", f"{request}:charset=2800").strip()
        print(f"  {request:20} -> {picked.split('|')[0]} ({picked.split('|')[1].split('/')[-1]})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
