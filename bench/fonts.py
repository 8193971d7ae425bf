#!/usr/bin/python3
"""Font system figures: start-up against --version, and the glyph budget.

Start-up: charart-cli on the default text against `charart-cli --version`,
as whole processes, each in a home of its own that starts empty (a machine
where charart never ran) and then again in the same home (every later run).
Counted two ways: instructions under callgrind (exact, when valgrind is
installed), and wall time from spawning the process to reaping it, the
two commands taking turns so that a busy moment weighs on both (the
median of --runs each; the kernel's CPU accounting is too coarse for runs
of a few milliseconds). The goal is the default run within 1.5 times
--version.

Glyph budget: at --ppi 4800 and size D a glyph takes some 400 KB, so the
8 MiB budget holds about twenty. The time for 3,000 units cycling through
10, 20, 30 and 40 distinct characters should grow with their number,
without a cliff where they stop fitting.

With --floor (charart_startup_floor, built with the benchmarks) it also
counts the same font work done straight with fontconfig and FreeType,
against that program exiting at once: what the libraries alone add, and so
the lowest ratio any program drawing through them could reach.

usage: bench/fonts.py [--cli PATH] [--floor PATH] [--runs N] [--no-budget]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
TEXT = "墨韵书坊"
GOAL = 1.5
CYCLED = "墨韵书坊天地人和春夏秋冬山水风月的一是不了我在有他这中大来上个到说们为子你出道也时年得就那要下以生会自着去之过家学对可"


def default_cli():
    for candidate in ("build-bench", "build", "build-test"):
        path = os.path.join(REPO, candidate, "app", "charart-cli")
        if os.access(path, os.X_OK):
            return path
    return "charart-cli"


def environment(home):
    env = dict(os.environ, HOME=home)
    for name in ("XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "FONTCONFIG_FILE", "FONTCONFIG_PATH"):
        env.pop(name, None)
    return env


def instructions(command, env):
    out = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
                         env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    found = re.search(r"Collected : (\d+)", out)
    return int(found.group(1)) if found else None


def wall_seconds(command, env):
    with open(os.devnull, "wb") as devnull:
        started = time.perf_counter()
        pid = os.posix_spawn(command[0], command, env, file_actions=[(os.POSIX_SPAWN_DUP2, devnull.fileno(), 1)])
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter() - started
    if status != 0:
        raise SystemExit(f"{' '.join(command)} failed")
    return elapsed


def startup(cli, runs, floor=None):
    version = [cli, "--version"]
    default = [cli, TEXT]
    print(f"start-up: '{' '.join(default)}' against '{' '.join(version)}' (goal: within {GOAL}x)")
    with tempfile.TemporaryDirectory(prefix="charart-bench-home-") as folder:
        if shutil.which("valgrind"):
            for run in ("first run", "later run"):
                home = os.path.join(folder, "callgrind")
                if run == "first run":
                    shutil.rmtree(home, ignore_errors=True)
                    os.makedirs(home)
                env = environment(home)
                base = instructions(version, env)
                own = instructions(default, env)
                if base and own:
                    print(f"  instructions, {run}: {own / 1e6:.2f} M against {base / 1e6:.2f} M: {own / base:.2f}x")
        for run in ("first run", "later run"):
            times = {"version": [], "default": []}
            for i in range(runs):
                home = os.path.join(folder, f"wall-{i}")
                if run == "first run" or not os.path.isdir(home):
                    shutil.rmtree(home, ignore_errors=True)
                    os.makedirs(home)
                env = environment(home)
                times["version"].append(wall_seconds(version, env))
                times["default"].append(wall_seconds(default, env))
            base = statistics.median(times["version"])
            own = statistics.median(times["default"])
            print(f"  wall time, {run}, median of {runs}: {own * 1e3:.1f} ms against {base * 1e3:.1f} ms: "
                  f"{own / base:.2f}x")
        if floor:
            env = environment(os.path.join(folder, "callgrind"))
            if shutil.which("valgrind"):
                bare = instructions([floor], env)
                work = instructions([floor, "x"], env)
                base = instructions(version, env)
                if bare and work and base:
                    print(f"  the libraries alone: {(work - bare) / 1e6:.2f} M instructions for the same font work; "
                          f"on top of --version that is {(base + work - bare) / base:.2f}x")
            times = {"bare": [], "work": [], "version": []}
            for _ in range(runs):
                times["bare"].append(wall_seconds([floor], env))
                times["work"].append(wall_seconds([floor, "x"], env))
                times["version"].append(wall_seconds(version, env))
            bare, work, base = (statistics.median(times[k]) for k in ("bare", "work", "version"))
            print(f"  the libraries alone by wall time: {(work - bare) * 1e3:.1f} ms; "
                  f"on top of --version that is {(base + work - bare) / base:.2f}x")
        leftovers = [os.path.relpath(os.path.join(d, f), folder) for d, _, files in os.walk(folder) for f in files]
        stray = [f for f in leftovers if "/.cache/fontconfig/" not in "/" + f]
        print(f"  files written into the homes other than fontconfig's cache: {len(stray)}")


def budget(cli):
    print("glyph budget: 3,000 units at --ppi 4800 -s D, cycling through N distinct characters")
    with tempfile.TemporaryDirectory(prefix="charart-bench-home-") as home:
        env = environment(home)
        for distinct in (10, 20, 30, 40):
            text = "".join(CYCLED[i % distinct] for i in range(3000))
            started = time.perf_counter()
            subprocess.run([cli, "--ppi", "4800", "-s", "D", "--fg", "", "--bg", "", text], env=env,
                           stdout=subprocess.DEVNULL, check=True)
            print(f"  {distinct:2d} distinct: {time.perf_counter() - started:.2f} s")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cli", default=default_cli())
    ap.add_argument("--floor", help="charart_startup_floor, to count what the libraries alone take")
    ap.add_argument("--runs", type=int, default=101)
    ap.add_argument("--no-budget", action="store_true")
    a = ap.parse_args()
    startup(a.cli, a.runs, a.floor)
    if not a.no_budget:
        budget(a.cli)


if __name__ == "__main__":
    main()
