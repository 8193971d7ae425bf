#!/usr/bin/python3
"""Reads charart_bench's JSON results and prints each conversion's time as a
multiple of the rasteriser-alone floor for the same glyphs (goal: <= 1.5).

usage: bench/floor_ratio.py RESULTS.json
(charart_bench --benchmark_out=RESULTS.json --benchmark_out_format=json)
"""
import json
import re
import sys

GOAL = 1.5
SIZES = "ABCD"
# Each conversion against the floor that does the same one-time work: a
# first conversion opens its faces, so its floor does too.
CONVERSIONS = [
    ("BM_ConvertOnBlankCold", "BM_RasteriseFloorOpening", "first conversion (faces opened, every glyph rendered)"),
    ("BM_ConvertOnBlank", "BM_RasteriseFloor", "blank surface again, glyphs cached"),
    ("BM_DrawAndSample", "BM_RasteriseFloor", "white surface, glyphs cached"),
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        results = json.load(f)["benchmarks"]
    times = {}
    for result in results:
        match = re.match(r"(BM_\w+)/size:(\d)/units:(\d+)", result["name"])
        if match and result.get("run_type", "iteration") == "iteration":
            name, size, units = match.group(1), int(match.group(2)), int(match.group(3))
            times[(name, size, units)] = (result["real_time"], result["cpu_time"])
    if not any(key[0].startswith("BM_RasteriseFloor") for key in times):
        sys.exit("floor_ratio: no BM_RasteriseFloor results in " + sys.argv[1])

    print(f"conversion time / rasteriser floor, CPU time (wall in brackets); goal <= {GOAL}")
    for name, floor, meaning in CONVERSIONS:
        print(f"{name} / {floor}: {meaning}")
        for size, units in sorted({key[1:] for key in times if key[0] == name}, key=lambda k: (k[1], k[0])):
            if (floor, size, units) not in times:
                continue
            real, cpu = times[(name, size, units)]
            floor_real, floor_cpu = times[(floor, size, units)]
            ratio = cpu / floor_cpu
            verdict = "met" if ratio <= GOAL else "missed"
            print(f"  size {SIZES[size]} {units:5d} units: {ratio:6.2f}  ({real / floor_real:6.2f})  {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
