#!/usr/bin/python3
"""The ways art reaches a chat, tried as users meet them:
 - art copied off a terminal's screen stays aligned in a CJK chat font, as
   headless Chromium lays it out in a sans and a serif face;
 - --copy hands another X client exactly the bytes a pipe gets, after
   charart-cli has exited; on a terminal with no display it sends them in
   OSC 52; with no clipboard at all it fails in one line;
 - with no text on a terminal, one line says where the text is read from.

usage: chat_paths.py CHARART_CLI [unittest arguments]
"""
import base64
import json
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import output_of_page  # noqa: E402

CLI = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "charart-cli"
ESCAPES = re.compile(r"\x1b(\[[0-9;?]*[A-Za-z]|\][^\x07\x1b]*(\x07|\x1b\\))")


def environment(**changes):
    """The C.UTF-8 locale, no display and no SSH unless `changes` say."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SSH_CONNECTION", "SSH_TTY", "COLUMNS")}
    env.update(LC_ALL="C.UTF-8")
    env.update(changes)
    return env


def in_terminal(arguments, env, stdin_is_terminal=False, answer=None, columns=200):
    """Runs charart-cli with a pseudo-terminal as its controlling terminal
    and standard output (and input, when asked); returns (status, what the
    terminal received, standard error)."""
    errors = tempfile.TemporaryFile()
    pid, terminal = pty.fork()
    if pid == 0:
        try:
            import fcntl
            import struct
            import termios
            fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
            os.dup2(errors.fileno(), 2)
            if not stdin_is_terminal:
                nothing = os.open(os.devnull, os.O_RDONLY)
                os.dup2(nothing, 0)
            # Raw, so the art arrives as written, without CR added to LF.
            attributes = termios.tcgetattr(1)
            attributes[1] &= ~termios.OPOST
            termios.tcsetattr(1, termios.TCSANOW, attributes)
            os.execve(CLI, [CLI] + arguments, env)
        finally:
            os._exit(127)
    received = b""
    deadline = time.monotonic() + 60
    answered = False
    while time.monotonic() < deadline:
        ready, _, _ = select.select([terminal], [], [], 0.2)
        if not ready:
            if answer is not None and not answered and errors_so_far(errors):
                os.write(terminal, answer)
                answered = True
            continue
        try:
            piece = os.read(terminal, 65536)
        except OSError:
            break
        if not piece:
            break
        received += piece
    else:
        os.kill(pid, signal.SIGKILL)
    _, status = os.waitpid(pid, 0)
    os.close(terminal)
    errors.seek(0)
    said = errors.read().decode()
    errors.close()
    return os.waitstatus_to_exitcode(status), received, said


def errors_so_far(errors):
    return os.fstat(errors.fileno()).st_size > 0


def piped(arguments, env=None, stdin=b""):
    return subprocess.run([CLI] + arguments, input=stdin, capture_output=True, env=env or environment(),
                          timeout=120)


MEASURE = """<script>
const pre = document.querySelector("pre");
const range = document.createRange();
const widths = [];
let offset = 0;
for (const row of pre.textContent.split("\\n")) {
  if (row.length) {
    range.setStart(pre.firstChild, offset);
    range.setEnd(pre.firstChild, offset + row.length);
    widths.push(range.getBoundingClientRect().width);
  }
  offset += row.length + 1;
}
const advance = (s) => { const span = document.createElement("span"); span.textContent = s.repeat(20);
  document.body.appendChild(span); const w = span.getBoundingClientRect().width / 20; span.remove(); return w; };
const out = document.createElement("output"); out.id = "measured";
out.textContent = JSON.stringify({widths, ink: advance(INK), blank: advance(BLANK), family: FAMILY});
document.body.appendChild(out);
</script>"""


class PastedFromTheTerminal(unittest.TestCase):
    """A chat shows pasted text in its own proportional CJK face: what the
    terminal showed must line up there too."""

    def test_terminal_art_lines_up_in_cjk_sans_and_serif(self):
        status, screen, errors = in_terminal(["-H", "你好"], environment())
        self.assertEqual(status, 0, errors)
        text = ESCAPES.sub("", screen.decode()).replace("\r", "")
        rows = [row for row in text.split("\n") if row]
        self.assertEqual(len(rows), 18)
        pieces = set("".join(rows))
        self.assertEqual(len(pieces), 2, pieces)
        ink = (pieces - {"\u3000"}).pop()
        with tempfile.TemporaryDirectory() as folder:
            for family in ["Noto Sans CJK SC", "AR PL UMing CN"]:
                with self.subTest(family=family):
                    page = os.path.join(folder, "chat.html")
                    with open(page, "w", encoding="utf-8") as out:
                        out.write('<!doctype html><meta charset="utf-8"><body style="font: 16px \'%s\'">'
                                  '<pre style="font: inherit">%s</pre>%s</body>' % (
                                      family, "\n".join(rows),
                                      MEASURE.replace("INK", json.dumps(ink)).replace("BLANK", json.dumps("\u3000"))
                                      .replace("FAMILY", json.dumps(family))))
                    measured, chromium_errors = output_of_page(folder, page, "measured")
                    self.assertIsNotNone(measured, chromium_errors)
                    self.assertAlmostEqual(measured["ink"], measured["blank"], delta=0.01)
                    widths = measured["widths"]
                    self.assertEqual(len(widths), 18)
                    self.assertLessEqual(max(widths) - min(widths), 0.5, widths)
                    self.assertAlmostEqual(widths[0], 36 * measured["blank"], delta=0.5)


class Copy(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.folder)

    def test_another_x_client_reads_the_piped_bytes_after_exit(self):
        for tool in ("Xvfb", "xclip"):
            self.assertIsNotNone(shutil.which(tool), tool + " is missing")
        display = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp"], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL)
        try:
            number = display.stdout.readline().decode().strip()
            self.assertTrue(number, "Xvfb did not start")
            env = environment(DISPLAY=":" + number)
            for arguments in [["墨韵"], ["--crlf", "-H", "你好"], ["--fg", "#", "--bg", ".", "山"]]:
                with self.subTest(arguments=arguments):
                    expected = piped(arguments).stdout
                    run = piped(["--copy"] + arguments, env)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertEqual(run.stdout, expected)
                    rows = expected.count(b"\n")
                    length = len(expected.decode()) - len("\r\n" if "--crlf" in arguments else "\n")
                    self.assertEqual(run.stderr.decode(),
                                     "charart-cli: copied %d rows with xclip: %d characters\n" % (rows, length))
                    pasted = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env,
                                            capture_output=True, timeout=30)
                    self.assertEqual(pasted.stdout, expected)
            # A chat app's message is told as the app counts it, and whether
            # it fits the app's cap.
            for arguments, said in [
                (["--chat", "wechat", "山"], "characters, within wechat's cap of 1000 characters"),
                (["--chat", "line", "你好"], "UTF-16 units, within line's cap of 5000 UTF-16 units"),
                (["--chat", "desktop", "--limit", "900", "墨韵书坊"], "characters, within the --limit of 900 characters"),
            ]:
                with self.subTest(arguments=arguments):
                    expected = piped(arguments).stdout
                    run = piped(["--copy"] + arguments, env)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertEqual(run.stdout, expected)
                    self.assertEqual(run.stderr.decode(), "charart-cli: copied %d rows with xclip: %d %s\n" % (
                        expected.count(b"\n"), len(expected.decode()) - 1, said))
            # -o sends the art to its file; the clipboard has it all the same.
            out = os.path.join(self.folder, "art.txt")
            run = piped(["--copy", "-o", out, "墨"], env)
            self.assertEqual((run.returncode, run.stdout), (0, b""), run.stderr)
            pasted = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env, capture_output=True,
                                    timeout=30)
            with open(out, "rb") as art:
                self.assertEqual(pasted.stdout, art.read())
        finally:
            display.terminate()
            display.wait()
            display.stdout.close()

    def test_a_terminal_without_a_display_gets_osc_52(self):
        expected = piped(["墨韵"]).stdout
        for env in [environment(), environment(SSH_CONNECTION="10.0.0.1 5000 10.0.0.2 22", DISPLAY=":99")]:
            with self.subTest(ssh="SSH_CONNECTION" in env):
                status, screen, errors = in_terminal(["--copy", "墨韵"], env)
                self.assertEqual(status, 0, errors)
                sequences = re.findall(rb"\x1b\]52;c;([A-Za-z0-9+/=]*)\x07", screen)
                self.assertEqual(len(sequences), 1, screen[-200:])
                self.assertEqual(base64.b64decode(sequences[0]), expected)
                self.assertEqual(errors, "charart-cli: copied 36 rows with the terminal (OSC 52): %d characters\n"
                                 % (len(expected.decode()) - 1))
                # The screen still shows the art, in the terminal's strings.
                self.assertEqual(ESCAPES.sub("", screen.decode()).count("\n"), 36)

    def test_art_too_long_for_osc_52_is_refused_and_still_shown(self):
        # 200 characters make 190 kB of art, past the 100,000 bytes an
        # OSC 52 sequence may take.
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "bad",
                               "osc52-art-too-long.txt"), encoding="utf-8") as text:
            long_text = text.read().strip()
        env = environment(SSH_TTY="/dev/pts/9")
        expected = piped([long_text]).stdout
        self.assertGreater(len(expected), 100000)
        status, screen, errors = in_terminal(["--copy", long_text], env)
        self.assertEqual(status, 1, errors)
        self.assertNotIn(b"\x1b]52;", screen)
        self.assertEqual(errors, "charart-cli: cannot copy to the clipboard: the art is %d bytes, more than "
                                 "the 74994 a terminal takes through OSC 52; use -o FILE, or a smaller art\n"
                         % len(expected))
        # The screen still shows every row of the art.
        self.assertEqual(ESCAPES.sub("", screen.decode()).count("\n"), expected.count(b"\n"))
        # Art within the limit still goes.
        status, screen, errors = in_terminal(["--copy", long_text[:20]], env)
        self.assertEqual(status, 0, errors)
        sequences = re.findall(rb"\x1b\]52;c;([A-Za-z0-9+/=]*)\x07", screen)
        self.assertEqual([base64.b64decode(s) for s in sequences], [piped([long_text[:20]]).stdout])

    def test_a_helper_that_fails_or_hangs_ends_the_run_in_one_line(self):
        # Stand-ins for xclip, found on PATH as the real one is.
        cases = [
            ("cat > /dev/null; exit 3", "xclip failed with status 3"),
            ("exec sleep 600", "xclip did not finish"),
            ("exit 0", None),  # exits without reading: the art may or may not have gone
        ]
        for script, said in cases:
            with self.subTest(script=script):
                tool = os.path.join(self.folder, "xclip")
                with open(tool, "w") as out:
                    out.write("#!/bin/sh\n" + script + "\n")
                os.chmod(tool, 0o755)
                env = environment(DISPLAY=":0", PATH=self.folder + ":/usr/bin:/bin")
                run = subprocess.run([CLI, "--copy", "墨"], capture_output=True, env=env, timeout=60,
                                     stdin=subprocess.DEVNULL, start_new_session=True)
                if said is None:
                    self.assertEqual(run.stderr.count(b"\n"), 1, run.stderr)
                    continue
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stderr.decode(), "charart-cli: cannot copy to the clipboard: " + said + "\n")

    def test_no_clipboard_at_all_fails_in_one_line(self):
        run = subprocess.run([CLI, "--copy", "墨"], capture_output=True, env=environment(), timeout=60,
                             stdin=subprocess.DEVNULL, start_new_session=True)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stdout, b"")
        self.assertEqual(run.stderr.count(b"\n"), 1)
        self.assertTrue(run.stderr.startswith(b"charart-cli: cannot copy to the clipboard: "), run.stderr)


class ChatWidths(unittest.TestCase):
    """--chat N: no row holds more than N pieces, whatever the text, and
    the cell is the largest up to size A's that fits N."""

    def test_no_row_is_wider_than_the_chat(self):
        cases = [
            # arguments, pieces a chat line holds, cell
            (["--chat", "phone", "墨韵书坊"], 15, 15),
            (["--chat", "desktop", "春眠不觉晓\n处处闻啼鸟"], 40, 18),
            (["--chat", "12", "Hello, 你好"], 12, 12),
            (["--chat", "phone", "-s", "12px", "墨韵书坊"], 15, 12),
            (["--chat", "30", "-s", "B", "山水"], 30, 22),
        ]
        for arguments, width, cell in cases:
            with self.subTest(arguments=arguments):
                run = piped(arguments + ["--keep-trailing"])
                self.assertEqual(run.returncode, 0, run.stderr)
                rows = run.stdout.decode().replace(JOINER, "").split("\n")
                self.assertEqual(rows.pop(), "")
                widths = {len(row) for row in rows}
                self.assertEqual(len(widths), 1)
                self.assertLessEqual(widths.pop(), width)
                self.assertLessEqual(set("".join(rows)), {"■", "\u3000"})
        # A wrapped line keeps every character: 墨韵书坊 in a 15-piece chat
        # is four bands of one cell, as -H lays it out in 15 pieces.
        self.assertEqual(piped(["--chat", "phone", "墨韵书坊"]).stdout.decode(),
                         chat_form(piped(["-H", "-w", "30", "-s", "15px", "墨韵书坊"]).stdout.decode()))

    def test_refused_widths_and_cells(self):
        for arguments in [["--chat", "11"], ["--chat", "tablet"], ["--chat", "phone", "-w", "30"],
                          ["-s", "11px"], ["-s", "12pt"], ["-s", "px"]]:
            with self.subTest(arguments=arguments):
                run = piped(arguments + ["墨"])
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, b"")
                self.assertTrue(run.stderr.startswith(b"charart-cli: "), run.stderr)


JOINER = "\u2060"
# What JavaScript's trim(), Python's strip() and Java's strip() take for
# white space, together.
TRIMMED = set("\t\n\v\f\r\x1c\x1d\x1e\x1f \x85\xa0\u1680\u2028\u2029\u202f\u205f\u3000\ufeff") | {
    chr(c) for c in range(0x2000, 0x200B)}


def chat_form(art, blank="\u3000", keep_trailing=False):
    """The art as a chat message, worked out here on its own: no all-blank
    rows at either end, each row ending at its last ink piece, and a word
    joiner against a trim at either end."""
    rows = art.split("\n")[:-1]
    inked = [k for k, row in enumerate(rows) if row.replace(blank, "")]
    if not inked:
        return ""
    rows = rows[inked[0]:inked[-1] + 1]
    if not keep_trailing:
        rows = [row.rstrip(blank) for row in rows]
    if rows[0][:1] in TRIMMED:
        rows[0] = JOINER + rows[0]
    if rows[-1][-1:] in TRIMMED:
        rows[-1] += JOINER
    return "\n".join(rows) + "\n"


# A chat's bubble: the message trimmed as the chat trims it, shown in a
# CJK face; each piece's place and advance, in ems, and whether the trim
# changed anything.
BUBBLE = """<!doctype html><meta charset="utf-8">
<style>
body { margin: 0; background: #e5ddd5; }
.bubble { display: inline-block; margin: 12px; padding: 6px 9px; border-radius: 8px; background: #dcf8c6;
  font: 16px FAMILY; line-height: 1.25; white-space: pre-wrap; text-align: left; }
</style>
<div class="bubble"></div>
<script>
const sent = SENT;
const shown = sent.trim();
const bubble = document.querySelector(".bubble");
bubble.textContent = shown;
const text = bubble.firstChild, range = document.createRange();
const left = (i) => { range.setStart(text, i); range.setEnd(text, i + 1); return range.getBoundingClientRect(); };
const origin = bubble.getBoundingClientRect().left + parseFloat(getComputedStyle(bubble).paddingLeft);
const pieces = [];
let row = 0, column = 0;
for (let i = 0; i < shown.length; ++i) {
  const c = shown[i];
  if (c === "\\n") { ++row; column = 0; continue; }
  if (c === "\\u2060") continue;
  const box = left(i);
  pieces.push([row, column++, (box.left - origin) / 16, box.width / 16]);
}
const out = document.createElement("output"); out.id = "measured";
out.textContent = JSON.stringify({unchanged: shown === sent.replace(/\\n$/, ""), pieces});
document.body.appendChild(out);
</script>"""


class ChatMessages(unittest.TestCase):
    """--chat art arrives as sent: the chat's trim takes nothing from it,
    and every piece keeps its one em, so columns line up."""

    CASES = [
        ["--chat", "phone", "你好"],
        ["--chat", "wechat", "山"],
        ["--chat", "discord", "春眠不觉晓\n处处闻啼鸟"],
        ["--chat", "telegram", "--keep-trailing", "一二"],
        ["--chat", "line", "Hi 你好"],
        ["--chat", "desktop", "--limit", "500", "墨韵书坊"],
        ["--chat", "x", "一"],
        ["--chat", "20", "--fg", "##", "--bg", "  ", "永"],
    ]

    def test_the_chat_form_is_the_plain_art_trimmed(self):
        cases = [
            (["--chat", "phone", "墨韵书坊"], ["-H", "-w", "30", "-s", "15px", "墨韵书坊"], {}),
            (["--chat", "desktop", "--keep-trailing", "你好\n世界"], ["-H", "-w", "80", "-s", "18px", "你好\n世界"],
             {"keep_trailing": True}),
            (["--chat", "20", "--fg", "#", "--bg", ".", "Hi"], ["-H", "-w", "20", "-s", "18px", "--fg", "#",
                                                               "--bg", ".", "Hi"], {"blank": "."}),
            (["--chat", "phone", "--fg", "##", "--bg", "  ", "人"], ["-H", "-w", "30", "-s", "15px", "--fg", "##",
                                                                   "--bg", "  ", "人"], {"blank": "  "}),
        ]
        for chat, plain, form in cases:
            with self.subTest(chat=chat):
                run = piped(chat)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout.decode(), chat_form(piped(plain).stdout.decode(), **form))

    def test_python_strip_leaves_the_message_as_sent(self):
        for arguments in self.CASES:
            with self.subTest(arguments=arguments):
                run = piped(arguments)
                self.assertEqual(run.returncode, 0, run.stderr)
                message = run.stdout.decode()[:-1]
                self.assertTrue(message)
                self.assertEqual(message.strip(), message)

    def test_each_apps_art_is_within_its_cap_counted_its_own_way(self):
        # The apps and their caps as --help lists them; each counted here
        # on its own terms: code points, UTF-16 units, or X's weights
        # (twitter-text's configuration: these ranges weigh one, the rest
        # two).
        help_text = piped(["--help"]).stdout.decode()
        apps = re.findall(r"^  ([a-z]+) +(\d+) a line, (\d+) (characters|UTF-16 units|weighted characters)$",
                          help_text, re.M)
        self.assertEqual([app[0] for app in apps],
                         ["discord", "telegram", "slack", "line", "whatsapp", "qq", "wechat", "x"])

        def weight(c):
            c = ord(c)
            one = c <= 0x10FF or 0x2000 <= c <= 0x200D or 0x2010 <= c <= 0x201F or 0x2032 <= c <= 0x2037
            return 1 if one else 2

        count = {"characters": len, "UTF-16 units": lambda m: len(m.encode("utf-16-le")) // 2,
                 "weighted characters": lambda m: sum(weight(c) for c in m)}
        texts = ["你好", "墨韵书坊", "春眠不觉晓\n处处闻啼鸟", "Hello", "一", "國", "𠀀𠀁"]
        for name, pieces, cap, unit in apps:
            for text in texts:
                with self.subTest(app=name, text=text):
                    run = piped(["--chat", name, text])
                    if run.returncode == 1:
                        self.assertIn("does not fit %s's cap of %s %s" % (name, cap, unit), run.stderr.decode())
                        continue
                    self.assertEqual(run.returncode, 0, run.stderr)
                    message = run.stdout.decode()[:-1]
                    self.assertLessEqual(count[unit](message), int(cap))
                    self.assertLessEqual(max(len(row.replace(JOINER, "")) for row in message.split("\n")),
                                         int(pieces))

    def test_a_bubble_in_chromium_shows_every_piece_one_em_where_it_was_sent(self):
        with tempfile.TemporaryDirectory() as folder:
            for family in ["Noto Sans CJK SC", "WenQuanYi Zen Hei"]:
                for arguments in self.CASES:
                    if "##" in arguments:
                        continue  # ASCII pairs are half an em each, and line up as pairs
                    with self.subTest(family=family, arguments=arguments):
                        sent = piped(arguments).stdout.decode()
                        page = os.path.join(folder, "bubble.html")
                        with open(page, "w", encoding="utf-8") as out:
                            out.write(BUBBLE.replace("FAMILY", json.dumps(family)).replace("SENT", json.dumps(sent)))
                        measured, chromium_errors = output_of_page(folder, page, "measured")
                        self.assertIsNotNone(measured, chromium_errors)
                        self.assertTrue(measured["unchanged"])
                        self.assertTrue(measured["pieces"])
                        for row, column, left, width in measured["pieces"]:
                            self.assertAlmostEqual(width, 1, delta=0.01, msg=(row, column))
                            self.assertAlmostEqual(left, column, delta=0.02, msg=(row, column))


class NoTextOnATerminal(unittest.TestCase):
    def test_one_line_says_where_the_text_comes_from(self):
        status, screen, errors = in_terminal(["--fg", "#", "--bg", "."], environment(), stdin_is_terminal=True,
                                             answer=b"\x04")
        self.assertEqual(status, 0, errors)
        self.assertEqual(errors, "charart-cli: reading the text from standard input; end it with Ctrl-D on a "
                                 "line of its own\n")
        # From a pipe or a file, nothing is said.
        self.assertEqual(piped(["--fg", "#"], stdin=b"\xe5\xa2\xa8").stderr, b"")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
