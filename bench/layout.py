#!/usr/bin/python3
"""Whole-process figures of charart-cli's layouts: the peak memory of a long
horizontal banner, and the cost per unit of the horizontal layout against
the vertical one for the same units.

10,000 lines of 20 characters at size D on the blank surface go through
`charart-cli -s D -H`, and the same 200,000 characters as one line through
`charart-cli -s D` (one column), text on standard input, output to
/dev/null. Each is run --runs times, alternating which goes first; GNU time
gives the peak RSS and the CPU time. --before runs an older charart-cli on
the column too, to show that the column's figures did not move.

usage: bench/layout.py [--cli PATH] [--before PATH] [--runs N] [--lines N]
See bench/README.md.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

from compare_peer import ROOT, print_summary, text_of_units

RSS_GOAL_MIB = 64
RATIO_GOAL = 1.2
LINE_UNITS = 20


def measure(command, text_file):
    """Peak RSS in MiB and CPU seconds of one run, through GNU time."""
    with open(text_file, "rb") as stdin:
        result = subprocess.run(["/usr/bin/time", "-f", "%M %U %S"] + command, stdin=stdin,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"layout: {' '.join(command[:4])} failed: {result.stderr.strip()}")
    kib, user, system = result.stderr.split()[-3:]
    return int(kib) / 1024, float(user) + float(system)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cli", default=os.path.join(ROOT, "build-bench", "app", "charart-cli"))
    ap.add_argument("--before", help="an older charart-cli to run on the column as well")
    ap.add_argument("--runs", type=int, default=3, help="runs of each (default 3)")
    ap.add_argument("--lines", type=int, default=10000, help="lines of 20 characters (default 10,000)")
    a = ap.parse_args()
    os.environ["LC_ALL"] = "C.UTF-8"
    units = a.lines * LINE_UNITS
    print(f"load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} CPUs: busy machines give noisy figures")

    texts = [("ideographs in code order (20,902 distinct, repeating)", text_of_units(units)),
             ("the default text repeated (4 glyphs)", ("墨韵书坊" * (units // 4 + 1))[:units])]
    summary = []
    with tempfile.TemporaryDirectory(prefix="charart-layout-") as tmp:
        for name, text in texts:
            banner = os.path.join(tmp, "banner.txt")
            column = os.path.join(tmp, "column.txt")
            with open(banner, "w", encoding="utf-8") as f:
                f.write("".join(text[i:i + LINE_UNITS] + "\n" for i in range(0, units, LINE_UNITS)))
            with open(column, "w", encoding="utf-8") as f:
                f.write(text + "\n")
            programs = [("horizontal", [a.cli, "-s", "D", "-H"], banner),
                        ("vertical", [a.cli, "-s", "D"], column)]
            if a.before:
                programs.append(("vertical, before", [a.before, "-s", "D"], column))
            figures = {label: [] for label, _, _ in programs}
            for run in range(a.runs):
                order = programs if run % 2 == 0 else list(reversed(programs))
                for label, command, text_file in order:
                    figures[label].append(measure(command, text_file))
            print(f"\n{a.lines:,} lines of {LINE_UNITS} units ({units:,} units) of {name}, size D, blank surface")
            cpu = {}
            for label, runs in figures.items():
                rss = max(r[0] for r in runs)
                cpu[label] = statistics.median(r[1] for r in runs)
                goal = ""
                if label == "horizontal":
                    verdict = "met" if rss <= RSS_GOAL_MIB else "missed"
                    goal = f"   goal <= {RSS_GOAL_MIB} MiB: {verdict}"
                    summary.append(f"{name}: horizontal peak RSS {rss:.1f} MiB (goal <= {RSS_GOAL_MIB}) {verdict}")
                print(f"  {label:18s} max RSS {rss:6.1f} MiB, cpu {cpu[label] * 1000:7.0f} ms"
                      f" ({cpu[label] / units * 1e6:.2f} us a unit){goal}")
            ratio = cpu["horizontal"] / cpu["vertical"]
            verdict = "met" if ratio <= RATIO_GOAL else "missed"
            print(f"  horizontal / vertical cost per unit: {ratio:.2f}   goal <= {RATIO_GOAL}: {verdict}")
            summary.append(f"{name}: horizontal / vertical cost per unit {ratio:.2f} (goal <= {RATIO_GOAL}) {verdict}")
    print_summary(summary)
    return 0


if __name__ == "__main__":
    sys.exit(main())
