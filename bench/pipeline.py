#!/usr/bin/env python3
"""Whole runs of charart-cli against the floors under them, and peak memory
on long and wide texts: the goals of the one-plan pipeline.

    bench/pipeline.py [--cli CLI] [--floor RUN_FLOOR] [--runs N]

Times are medians of interleaved runs (wall clock, output to /dev/null);
memory is GNU time's maximum resident set size. Nothing fails when a goal
is missed: each line says "met" or "missed".
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

from compare_peer import ROOT, print_summary, text_of_units, write_white_bmp


def spawn_timed(command, stdin_path):
    actions = [(os.POSIX_SPAWN_OPEN, 0, stdin_path, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawn(command[0], command, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"pipeline: {' '.join(command)} failed")
    return wall


def ratio(name, command, base_command, stdin_path, runs, goal, base_name):
    times, base = [], []
    for i in range(runs):
        order = [(command, times), (base_command, base)]
        for cmd, into in order if i % 2 == 0 else reversed(order):
            into.append(spawn_timed(cmd, stdin_path))
    a, b = statistics.median(times), statistics.median(base)
    verdict = "met" if a / b <= goal else "missed"
    print(f"{name}\n  {a * 1000:8.1f} ms against {b * 1000:8.1f} ms ({base_name}): "
          f"{a / b:.2f}x   goal <= {goal}x: {verdict}\n")
    return f"{name}: {a / b:.2f}x of {base_name} (goal <= {goal}x) {verdict}"


def peak(name, command, stdin_path, goal_mib):
    with open(stdin_path, "rb") as stdin:
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdin=stdin, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        sys.exit(f"pipeline: {name} failed: {r.stderr.strip()}")
    mib = int(r.stderr.split()[-1]) / 1024
    verdict = "met" if mib <= goal_mib else "missed"
    print(f"{name}\n  max RSS {mib:.1f} MiB   goal <= {goal_mib} MiB: {verdict}\n")
    return f"{name}: {mib:.1f} MiB (goal <= {goal_mib} MiB) {verdict}"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cli", default=os.path.join(ROOT, "build-bench", "app", "charart-cli"))
    ap.add_argument("--floor", default=os.path.join(ROOT, "build-bench", "bench", "charart_run_floor"))
    ap.add_argument("--runs", type=int, default=21)
    args = ap.parse_args()
    cli, floor = os.path.abspath(args.cli), os.path.abspath(args.floor)
    summary = []
    with tempfile.TemporaryDirectory() as folder:
        def text_file(name, text):
            path = os.path.join(folder, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            return path

        # 2,000 units cycling through 504 characters: 503 glyphs, as the
        # sample text holds one character twice.
        cycle = text_of_units(504)
        units = text_file("2000.txt", (cycle * 4)[:2000])
        empty = text_file("empty.txt", "")
        white = os.path.join(folder, "white.bmp")
        write_white_bmp(white, 64, 80000)

        summary.append(ratio("2,000 units (503 glyphs) at size D, blank surface", [cli, "-s", "D"],
                             [floor, "D"], units, args.runs, 1.25, "the floor"))
        summary.append(ratio("the same on a white 64 x 80,000 BMP (-b)", [cli, "-s", "D", "-b", white],
                             [cli, "-s", "D"], units, args.runs, 1.2, "the blank surface"))
        summary.append(ratio("charart-cli 墨韵书坊", [cli, "墨韵书坊"], [cli, "--version"], empty,
                             args.runs * 3, 1.2, "--version"))

        banner = text_file("banner.txt", (cycle * 400)[:200000])
        summary.append(peak("200,000 units on one -H line, size A", [cli, "-H", "-w", "0"], banner, 64))
        columns = text_file("columns.txt", "\n".join((cycle * 200)[:100000]))
        summary.append(peak("100,000 one-character lines as columns, size A", [cli, "-w", "0"], columns, 64))
        image = os.path.join(folder, "drawing.png")
        distinct = text_file("20000.txt", text_of_units(20000))
        summary.append(peak("--image of 20,000 units, size A", [cli, "--image", image], distinct, 64))
    print_summary(summary)


if __name__ == "__main__":
    main()
