#!/usr/bin/python3
"""The window's click on a long text as a user measures it: on a private X
server, from the key press on 开始转换 until another X client (xclip) has
read the whole result off the clipboard.

The window runs in a temporary folder holding the 64 x 640 white back.bmp,
size A, face F; Edit1 gets the sample text repeated to 32,767 characters
(the most it holds) by a paste. Each run presses Space on Button1, then
reads the clipboard with `xclip -out` over and over until it holds exactly
what `charart-cli --crlf` prints for the same inputs; the time printed is
from just before the key press to the end of that read. Between runs the
window is left alone for --settle seconds, so that a box still filling
from the last click does not weigh on the next.

usage: bench/click_to_paste.py --charart PATH --cli PATH [--runs N] [--units N]
See bench/README.md.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SAMPLE = "墨韵书坊天地人和春夏秋冬山水风月的一是不了我在有他这中大来上个到说们为子和你出道也时"


def start_xvfb(work):
    display_file = os.path.join(work, "display")
    with open(display_file, "w") as out:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"], pass_fds=[out.fileno()], stderr=subprocess.DEVNULL)
    for _ in range(150):
        with open(display_file) as f:
            number = f.read().strip()
        if number:
            return xvfb, ":" + number
        time.sleep(0.1)
    xvfb.kill()
    sys.exit("Xvfb did not start")


def read_clipboard(env):
    return subprocess.run(["xclip", "-out", "-selection", "clipboard", "-target", "UTF8_STRING"],
                          env=env, capture_output=True, timeout=60).stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--charart", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--units", type=int, default=32767)
    parser.add_argument("--settle", type=float, default=6.0)
    args = parser.parse_args()
    charart = os.path.abspath(args.charart)
    cli = os.path.abspath(args.cli)
    text = (SAMPLE * (args.units // len(SAMPLE) + 1))[:args.units]

    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(ROOT, "resources", "back.bmp"), work)
        expected = subprocess.run([cli, "--encoding", "UTF-8", "--crlf", "--ppi", "96", "-b", "back.bmp", "-f", "F",
                                   "-s", "A", "--fg", "■", "--bg", "\u3000", text],
                                  cwd=work, capture_output=True, check=True).stdout
        xvfb, display = start_xvfb(work)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_FONT_DPI="96",
                   HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))
        env.pop("WAYLAND_DISPLAY", None)
        window = None
        helper = None
        try:
            window = subprocess.Popen([charart], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
            found = subprocess.run(["timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--name",
                                    "By tolvan27$"], env=env, capture_output=True, text=True).stdout.split()
            if not found:
                sys.exit("the window did not appear")
            subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], env=env, check=True)
            # Edit1 has the focus, its text selected: a paste replaces it.
            helper = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-in"], env=env,
                                      stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            helper.stdin.write(text.encode())
            helper.stdin.close()
            while read_clipboard(env) != text.encode():
                time.sleep(0.1)
            subprocess.run(["xdotool", "key", "--delay", "100", "ctrl+v", "Tab"], env=env, check=True)
            time.sleep(1)

            times = []
            for run in range(args.runs):
                start = time.monotonic()
                subprocess.run(["xdotool", "key", "space"], env=env, check=True)
                while True:
                    pasted = read_clipboard(env)
                    if pasted == expected:
                        break
                    if time.monotonic() - start > 120:
                        sys.exit(f"run {run + 1}: the clipboard never held the {len(expected)} bytes "
                                 f"(last read {len(pasted)})")
                times.append(time.monotonic() - start)
                print(f"run {run + 1}: {times[-1] * 1000:.0f} ms", flush=True)
                time.sleep(args.settle)
            print(f"{args.units} units, {len(expected):,} bytes: click to pasted, median of {args.runs} "
                  f"{statistics.median(times) * 1000:.0f} ms (min {min(times) * 1000:.0f}, "
                  f"max {max(times) * 1000:.0f}); load average {os.getloadavg()[0]:.1f}")
        finally:
            for process in (helper, window, xvfb):
                if process and process.poll() is None:
                    process.terminate()
                    process.wait()


if __name__ == "__main__":
    main()
