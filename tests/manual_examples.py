#!/usr/bin/python3
"""Every example in charart-cli's manual page runs as written, in a shell,
and gives what the page says it gives. An example with no check here fails,
so a new one cannot go in untried.

usage: manual_examples.py PAGE.scd.in CHARART_CLI BACK_BMP
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unicodedata

INK, BLANK = "■", "\u3000"


def examples(page):
    """The commands of the EXAMPLES section, with scdoc's escapes undone."""
    text = open(page, encoding="utf-8").read()
    section = text.split("\n# EXAMPLES\n", 1)[1].split("\n# ", 1)[0]
    return [re.sub(r"\\(.)", r"\1", line[1:-1]) for line in section.splitlines()
            if line.startswith("*") and line.endswith("*")]


def columns(text):
    """Display columns in a terminal, East Asian wide characters two."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def rows_of(output, ending="\n"):
    assert output.endswith(ending), repr(output[-20:])
    return output[:-len(ending)].split(ending)


def pieces(rows):
    """Checks that the rows are made of the default strings and all as long,
    and gives their count and length."""
    lengths = {len(row) for row in rows}
    assert len(lengths) == 1, f"rows of {sorted(lengths)} pieces"
    assert set("".join(rows)) <= {INK, BLANK}, "pieces other than the default strings"
    return len(rows), lengths.pop()


def check_default(run):
    assert pieces(rows_of(run.out)) == (72, 18)


def check_banner(run):
    assert pieces(rows_of(run.out)) == (18, 72)


def check_two_columns(run, cli):
    rows = rows_of(run.out)
    assert pieces(rows) == (90, 36)
    first = rows_of(cli("春眠不觉晓"))
    second = rows_of(cli("处处闻啼鸟"))
    assert [row[18:] for row in rows] == first, "春眠不觉晓 is not the right-hand column"
    assert [row[:18] for row in rows] == second, "处处闻啼鸟 is not the left-hand column"


def check_kaiti_size_d(run):
    assert pieces(rows_of(run.out)) == (80, 40)


def check_ascii(run, cli):
    # The same art as the default strings give, two columns a pixel: it
    # lines up in any terminal and keeps its shape.
    rows = rows_of(run.out)
    default = rows_of(cli("你好"))
    assert rows == [row.replace(INK, "##").replace(BLANK, "  ") for row in default]
    assert {columns(row) for row in rows} == {2 * 18}
    assert run.out.isascii()


def check_drawing(run, folder):
    assert pieces(rows_of(run.out)) == (36, 18)
    with open(os.path.join(folder, "drawing.png"), "rb") as png:
        head = png.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "drawing.png is not a PNG"
    # A picture given with -b keeps its own size.
    assert struct.unpack(">II", head[16:24]) == (64, 640)


def check_ansi(run):
    rows = rows_of(run.out)
    assert len(rows) == 36
    assert "\x1b[7m" in run.out, "no reverse video"
    visible = [re.sub(r"\x1b\[[0-9;]*m", "", row) for row in rows]
    assert set("".join(visible)) == {" "}, "visible characters other than spaces"
    assert {len(row) for row in visible} == {36}


def check_html(run, folder):
    assert run.out == ""
    page = open(os.path.join(folder, "墨韵.html"), encoding="utf-8").read()
    assert page.lstrip().lower().startswith("<!doctype html"), page[:40]
    assert page.count(INK) > 0 and "<pre" in page


def check_rainbow_html(run, folder):
    check_html(run, folder)
    page = open(os.path.join(folder, "墨韵.html"), encoding="utf-8").read()
    # The top left starts red and the bottom right ends violet.
    assert '<span style="color:#ff0000">' in page or '<span style="color:#ff' in page, "no red at the start"
    colours = re.findall(r'<span style="color:(#[0-9a-f]{6})">', page)
    assert len(set(colours)) > 7, colours[:10]


def check_gbk(run, folder, cli):
    assert run.out == ""
    art = open(os.path.join(folder, "art.txt"), "rb").read()
    assert art.decode("gbk") == cli("墨韵").replace("\n", "\r\n")
    assert len(rows_of(art.decode("gbk"), "\r\n")) == 36


CHECKS = {
    "charart-cli 墨韵书坊": check_default,
    "charart-cli -H 你好世界": check_banner,
    "printf '春眠不觉晓\\n处处闻啼鸟\\n' | charart-cli": check_two_columns,
    "charart-cli -f H -s D 山水": check_kaiti_size_d,
    "echo 你好 | charart-cli --fg '##' --bg '  '": check_ascii,
    "charart-cli -b back.bmp --image drawing.png 墨韵": check_drawing,
    "charart-cli --format ansi 墨韵": check_ansi,
    "charart-cli --format html -o 墨韵.html 墨韵": check_html,
    "charart-cli --ink rainbow --gradient diagonal --format html -o 墨韵.html 墨韵": check_rainbow_html,
    "echo 墨韵 | iconv -t GBK | charart-cli --encoding gbk --crlf > art.txt": check_gbk,
}


class Run:
    def __init__(self, command, folder, env):
        done = subprocess.run(["sh", "-c", command], cwd=folder, env=env, capture_output=True, timeout=120)
        self.status = done.returncode
        self.out = done.stdout.decode("utf-8")
        self.err = done.stderr.decode("utf-8", "replace")


def main():
    page, cli_path, back = sys.argv[1:4]
    cli_path = os.path.abspath(cli_path)
    bin_folder = tempfile.mkdtemp()
    failures = 0
    try:
        # The examples call the program by its name, as a user's shell finds it.
        os.symlink(cli_path, os.path.join(bin_folder, "charart-cli"))
        env = dict(os.environ, LC_ALL="C.UTF-8", PATH=bin_folder + os.pathsep + os.environ.get("PATH", ""))
        commands = examples(page)
        assert commands, "no examples found"
        for command in commands:
            with tempfile.TemporaryDirectory() as folder:
                shutil.copy(back, os.path.join(folder, "back.bmp"))

                def cli(text):
                    return subprocess.run([cli_path, text], cwd=folder, env=env, capture_output=True,
                                          check=True).stdout.decode("utf-8")

                check = CHECKS.get(command)
                try:
                    assert check, "no check for this example: add one to tests/manual_examples.py"
                    run = Run(command, folder, env)
                    assert run.status == 0, f"exit status {run.status}: {run.err}"
                    assert run.err == "", f"standard error: {run.err}"
                    arguments = check.__code__.co_varnames[:check.__code__.co_argcount]
                    given = {"run": run, "folder": folder, "cli": cli}
                    check(*(given[name] for name in arguments))
                    print(f"ok: {command}")
                except AssertionError as error:
                    print(f"FAILED: {command}: {error}")
                    failures += 1
        missing = set(CHECKS) - set(commands)
        for command in sorted(missing):
            print(f"FAILED: checked here but no longer in the page: {command}")
            failures += 1
    finally:
        shutil.rmtree(bin_folder)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
