#!/usr/bin/python3
"""Whole-process speed of charart-cli against the Python + Pillow peer, and
the command line's peak memory on a long text.

Each case runs both programs on the same text, size, face and back.bmp,
alternating which goes first, and reports the median wall time (and CPU
time, steadier on a busy machine) of each and their ratio. Output goes to
/dev/null for both; one untimed run of each first checks that they print the
same number of rows and warms the page cache.

usage: bench/compare_peer.py [--cli PATH] [--peer PATH] [--runs N] [--quick]
See bench/README.md.
"""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

SAMPLE = "墨韵书坊天地人和春夏秋冬山水风月的一是不了我在有他这中大来上个到说们为子和你出道也时"
SIZES = {"A": (12, 18), "B": (16, 22), "C": (20, 28), "D": (28, 40)}


def text_of_units(units):
    """The same text as the in-process benchmarks: the sample text, then the
    other ideographs of U+4E00..U+9FA5 in order (all in GBK), starting over
    after the last, so no glyph repeats before about 20,900 units."""
    chars = list(SAMPLE[:units])
    pool = [chr(c) for c in range(0x4E00, 0x9FA6) if chr(c) not in SAMPLE]
    chars += (pool[i % len(pool)] for i in range(units - len(chars)))
    return "".join(chars)


def write_white_bmp(path, width, height):
    """A 24-bit bottom-up BMP of pure white."""
    stride = (width * 3 + 3) // 4 * 4
    pixels = stride * height
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 54 + pixels, 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, pixels, 3780, 3780, 0, 0))
        row = b"\xff" * (width * 3) + b"\0" * (stride - width * 3)
        f.write(row * height)


def text_of_distinct_characters(count):
    """Characters no two alike: the unified ideographs, then extension A,
    then extension B."""
    ranges = [(0x4E00, 0x9FA5), (0x3400, 0x4DB5), (0x20000, 0x2A6D6)]
    chars = [chr(c) for first, last in ranges for c in range(first, last + 1)]
    return "".join(chars[:count])


def run(command, capture=False, env=None):
    """Runs one process; returns (stdout, stderr, exit code)."""
    process = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=capture, env=env)
    return process.stdout, process.stderr, process.returncode


def run_measured(command, env=None):
    """Runs one process with output discarded; returns (wall s, CPU s).
    posix_spawn does not copy this interpreter's pages into the child, so
    neither program is charged for them."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawn(command[0], command, env or os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"compare_peer: {command[0]} failed (status {status})")
    return wall, usage.ru_utime + usage.ru_stime


def face_of_choice(cli, letter):
    """The face file and index charart-cli uses for a font choice, so the
    peer draws with the same face."""
    listing = subprocess.run([cli, "--list-fonts"], capture_output=True, text=True, check=True).stdout
    for line in listing.splitlines():
        fields = line.split("\t")
        if fields[0].startswith(letter + " ") and len(fields) >= 3:
            path, _, index = fields[2].rpartition(":")
            return path, int(index)
    sys.exit(f"compare_peer: charart-cli lists no face for choice {letter}")


def compare(name, cli_command, peer_command, runs, goal):
    cli_check = run(cli_command, capture=True)
    peer_check = run(peer_command, capture=True)
    for label, (out, err, code) in (("charart-cli", cli_check), ("peer", peer_check)):
        if code != 0:
            sys.exit(f"compare_peer: {label} failed in '{name}': {err.decode(errors='replace').strip()}")
    cli_rows, peer_rows = cli_check[0].count(b"\n"), peer_check[0].count(b"\n")
    same = "identical output" if cli_check[0] == peer_check[0] else "outputs differ"
    if cli_rows != peer_rows:
        sys.exit(f"compare_peer: '{name}': charart-cli printed {cli_rows} rows, the peer {peer_rows}")

    cli_times, peer_times = [], []
    for i in range(runs):
        order = [(cli_command, None, cli_times), (peer_command, None, peer_times)]
        for command, env, times in order if i % 2 == 0 else reversed(order):
            times.append(run_measured(command, env))
    cli_wall = statistics.median(t[0] for t in cli_times)
    peer_wall = statistics.median(t[0] for t in peer_times)
    cli_cpu = statistics.median(t[1] for t in cli_times)
    peer_cpu = statistics.median(t[1] for t in peer_times)
    ratio = peer_wall / cli_wall
    verdict = "met" if ratio >= goal else "missed"
    print(f"{name}")
    print(f"  {cli_rows} rows; {same}")
    print(f"  charart-cli  wall {cli_wall * 1000:9.1f} ms   cpu {cli_cpu * 1000:9.1f} ms")
    print(f"  peer         wall {peer_wall * 1000:9.1f} ms   cpu {peer_cpu * 1000:9.1f} ms")
    print(f"  ratio (median of {runs}): wall {ratio:.1f}x, cpu {peer_cpu / cli_cpu:.1f}x"
          f"   goal >= {goal}x: {verdict}\n")
    return f"{name}: {ratio:.1f}x (goal >= {goal}x) {verdict}"


def peak_memory(cli, units, text_name, text, goal_mib, folder):
    """Peak RSS through GNU time: a child of this interpreter would be
    charged for the interpreter's pages it shares until exec."""
    text_file = os.path.join(folder, "text.txt")
    with open(text_file, "w", encoding="utf-8") as f:
        f.write(text)
    with open(text_file, "rb") as stdin:
        result = subprocess.run(["/usr/bin/time", "-f", "%M %e %U %S", cli, "-s", "D"], stdin=stdin,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"compare_peer: charart-cli failed on {units} units: {result.stderr.strip()}")
    kib, wall, user, system = result.stderr.split()[-4:]
    mib = int(kib) / 1024
    verdict = "met" if mib <= goal_mib else "missed"
    print(f"peak memory, {units} units of {text_name} at size D, blank surface (text on stdin)")
    print(f"  max RSS {mib:.1f} MiB, wall {float(wall) * 1000:.0f} ms,"
          f" cpu {(float(user) + float(system)) * 1000:.0f} ms   goal <= {goal_mib} MiB: {verdict}")
    return f"peak memory, {units} units of {text_name}: {mib:.1f} MiB (goal <= {goal_mib} MiB) {verdict}"


def print_summary(lines):
    print("\nsummary (goals are measured, not enforced)")
    for line in lines:
        print("  " + line)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cli", default=os.path.join(ROOT, "build-bench", "app", "charart-cli"))
    ap.add_argument("--peer", default=os.path.join(ROOT, "..", "shared", "tools", "peer_pillow.py"))
    ap.add_argument("--python", default="/usr/bin/python3")
    ap.add_argument("--runs", type=int, default=7, help="interleaved runs per case (default 7)")
    ap.add_argument("--quick", action="store_true", help="3 runs, skip the long peer case")
    a = ap.parse_args()
    runs = 3 if a.quick else a.runs
    cli = os.path.abspath(a.cli)
    peer = os.path.abspath(a.peer)
    for path in (cli, peer, a.python):
        if not os.access(path, os.X_OK if path != peer else os.R_OK):
            sys.exit(f"compare_peer: cannot run {path}")

    os.environ["LC_ALL"] = "C.UTF-8"
    face, index = face_of_choice(cli, "F")
    print(f"face for both: {face}:{index} (choice F); the peer draws two-level (--mono)")
    print(f"load average {os.getloadavg()[0]:.2f} on {os.cpu_count()} CPUs: busy machines give noisy figures\n")

    summary = []
    with tempfile.TemporaryDirectory(prefix="charart-compare-") as tmp:
        small = os.path.join(tmp, "white-64x640.bmp")
        tall = os.path.join(tmp, "white-64x80000.bmp")
        write_white_bmp(small, 64, 640)
        write_white_bmp(tall, 64, 80000)

        def peer_command(text, size, back):
            points, pitch = SIZES[size]
            return [a.python, peer, text, "--font", face, "--index", str(index), "--points", str(points),
                    "--pitch", str(pitch), "--back", back, "--mono"]

        default = "墨韵书坊"
        summary.append(compare("default text, size A, both on 64x640 back.bmp",
                               [cli, "--crlf", "-b", small, default], peer_command(default, "A", small),
                               runs, 10))
        summary.append(compare("default text, size A, charart-cli on its blank surface (as make run)",
                               [cli, "--crlf", default], peer_command(default, "A", small), runs, 10))
        if not a.quick:
            repeated = (SAMPLE * 50)[:2000]
            summary.append(compare("2,000 units of the sample text repeated (48 glyphs), size D, 64x80000 back.bmp",
                                   [cli, "--crlf", "-s", "D", "-b", tall, repeated],
                                   peer_command(repeated, "D", tall), runs, 20))
            distinct = text_of_units(2000)
            summary.append(compare("2,000 distinct units (2,000 glyphs), size D, 64x80000 back.bmp",
                                   [cli, "--crlf", "-s", "D", "-b", tall, distinct],
                                   peer_command(distinct, "D", tall), runs, 20))
        summary.append(peak_memory(cli, 50000, "the default text repeated", default * 12500, 64, tmp))
        summary.append(peak_memory(cli, 50000, "ideographs in code order (20,902 distinct, repeating)",
                                   text_of_units(50000), 64, tmp))
        summary.append(peak_memory(cli, 50000, "distinct characters", text_of_distinct_characters(50000),
                                   64, tmp))
    print_summary(summary)
    return 0


if __name__ == "__main__":
    sys.exit(main())
