#!/usr/bin/env python3
"""What a run pays for, counted exactly: instructions under callgrind for
start-up and for text at scale, and how often the faces are read.

    bench/instructions.py [--cli CLI] [--floor RUN_FLOOR]

The machine has no hardware counters and its two cores are shared, so the
goals that wall time would measure too noisily are counted in instructions
(valgrind's callgrind, user space only). Every run is a whole process in a
home of its own that starts empty, output to /dev/null:

- `--version`, and the default text 墨韵书坊 as an argument;
- `-H -w 0` at size A on 100,000 units of the default text (four glyphs),
  on 2,000 distinct ideographs and on 100,000 units (about 20,900 distinct,
  then cycling), each against `charart_run_floor A` on the same text;
- the face reads of the 100,000-unit run (strace): at most one a 64 KiB
  block of the face files it opens.

Nothing fails when a goal is missed: each line says "met" or "missed".
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

from compare_peer import ROOT, print_summary, text_of_units

DEFAULT_TEXT = "墨韵书坊"
FACE_SUFFIXES = (".ttf", ".ttc", ".otf", ".otc", ".pcf", ".pcf.gz", ".pfb", ".woff", ".woff2")


def environment(home):
    env = dict(os.environ, HOME=home)
    for name in ("XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "FONTCONFIG_FILE", "FONTCONFIG_PATH",
                 "CHARART_FONT_CONFIG"):
        env.pop(name, None)
    return env


def instructions(command, stdin_path, env):
    with open(stdin_path, "rb") as stdin:
        r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
                           stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
    found = re.search(r"Collected : (\d+)", r.stderr)
    if r.returncode != 0 or not found:
        sys.exit(f"instructions: {' '.join(command)} failed:\n{r.stderr[-2000:]}")
    return int(found.group(1))


def face_reads(command, stdin_path, env):
    """Reads of face files, and the 64 KiB blocks those files hold."""
    with tempfile.NamedTemporaryFile(prefix="charart-strace-") as log, open(stdin_path, "rb") as stdin:
        subprocess.run(["strace", "-f", "-e", "trace=openat,pread64,read,close", "-o", log.name] + command,
                       stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, check=True)
        lines = open(log.name, encoding="utf-8", errors="replace").read().splitlines()
    open_faces, reads, blocks = {}, 0, 0
    for line in lines:
        opened = re.search(r'openat\(AT_FDCWD, "([^"]+)".*\) = (\d+)$', line)
        if opened and opened.group(1).endswith(FACE_SUFFIXES):
            open_faces[opened.group(2)] = opened.group(1)
            blocks += -(-os.path.getsize(opened.group(1)) // 65536)
            continue
        call = re.search(r"\b(pread64|read|close)\((\d+)", line)
        if call and call.group(2) in open_faces:
            if call.group(1) == "close":
                del open_faces[call.group(2)]
            else:
                reads += 1
    return reads, blocks


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cli", default=os.path.join(ROOT, "build-bench", "app", "charart-cli"))
    ap.add_argument("--floor", default=os.path.join(ROOT, "build-bench", "bench", "charart_run_floor"))
    args = ap.parse_args()
    if not shutil.which("valgrind"):
        print("instructions: valgrind is not installed; nothing counted")
        return
    cli, floor = os.path.abspath(args.cli), os.path.abspath(args.floor)
    summary = []
    with tempfile.TemporaryDirectory(prefix="charart-bench-") as folder:
        def text_file(name, text):
            path = os.path.join(folder, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            return path

        def fresh_home(name):
            home = os.path.join(folder, "home-" + name)
            os.mkdir(home)
            return environment(home)

        empty = text_file("empty.txt", "")
        for name, command, goal in (("--version", [cli, "--version"], 3.0e6),
                                    (f"the default text ({DEFAULT_TEXT})", [cli, DEFAULT_TEXT], 7.2e6)):
            count = instructions(command, empty, fresh_home(name.split()[0].strip("-")))
            verdict = "met" if count <= goal else "missed"
            print(f"{name}\n  {count / 1e6:.2f} M instructions   goal <= {goal / 1e6:.1f} M: {verdict}\n")
            summary.append(f"{name}: {count / 1e6:.2f} M instructions (goal <= {goal / 1e6:.1f} M) {verdict}")

        cases = (("100,000 repeated units (4 glyphs)", DEFAULT_TEXT * 25000, 2.0),
                 ("2,000 distinct units", text_of_units(2000), 1.4),
                 ("100,000 units, distinct then cycling", text_of_units(100000), 1.4))
        for i, (name, text, goal) in enumerate(cases):
            path = text_file(f"case{i}.txt", text)
            own = instructions([cli, "-H", "-w", "0"], path, fresh_home(f"cli{i}"))
            base = instructions([floor, "A"], path, fresh_home(f"floor{i}"))
            verdict = "met" if own <= goal * base else "missed"
            print(f"{name}, -H -w 0, size A\n  {own / 1e6:.1f} M against {base / 1e6:.1f} M (the floor): "
                  f"{own / base:.2f}x   goal <= {goal}x: {verdict}\n")
            summary.append(f"{name}: {own / base:.2f}x the floor's instructions (goal <= {goal}x) {verdict}")

        if shutil.which("strace"):
            path = os.path.join(folder, "case2.txt")
            reads, blocks = face_reads([cli, "-H", "-w", "0"], path, fresh_home("strace"))
            verdict = "met" if reads <= blocks else "missed"
            print(f"face reads, 100,000 units\n  {reads} reads of faces holding {blocks} blocks of 64 KiB   "
                  f"goal <= one a block: {verdict}\n")
            summary.append(f"face reads, 100,000 units: {reads} for {blocks} blocks (goal <= 1 a block) {verdict}")
    print_summary(summary)


if __name__ == "__main__":
    main()
