#!/usr/bin/python3
"""Pictures that start well and then go on without end, given as a user
gives them: `( cat start.png; cat /dev/zero ) | charart-cli -b /dev/stdin ''`
on a terminal. Each is refused soon after its data stops making sense,
having read at most 64 MiB more than its pixels need, in memory that
follows the picture's declared size and not the stream's length.

The start of each stream is a small file in tests/data/bad; the endless
rest is made here.

usage: picture_streams.py CHARART_CLI [unittest arguments]
"""
import os
import pty
import subprocess
import sys
import threading
import unittest

CLI = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "charart-cli"
BAD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "bad")
MiB = 1 << 20
SANITIZED = os.environ.get("CHARART_SANITIZED", "0") not in ("", "0", "OFF", "FALSE")
ZEROS = bytes(MiB)
# A GIF comment's sub-blocks, each 255 bytes, none of them the last.
COMMENT_BLOCKS = (b"\xff" + bytes(255)) * 4096


def run_on_stream(start, rest, most):
    """Runs charart-cli on a terminal with the file `start` and then `rest`
    repeated (up to `most` bytes) on its standard input. Returns (status,
    standard error, bytes it took in, peak memory in bytes)."""
    with open(os.path.join(BAD, start), "rb") as f:
        head = f.read()
    controller, terminal = pty.openpty()
    process = subprocess.Popen([CLI, "--fit", "-w", "40", "-b", "/dev/stdin", ""], stdin=subprocess.PIPE,
                               stdout=terminal, stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C.UTF-8"))
    os.close(terminal)
    screen = []

    def drain():
        while True:
            try:
                piece = os.read(controller, 65536)
            except OSError:
                return
            if not piece:
                return
            screen.append(piece)

    reader = threading.Thread(target=drain)
    reader.start()
    written = 0
    try:
        process.stdin.write(head)
        written += len(head)
        while written < most:
            process.stdin.write(rest)
            written += len(rest)
        process.stdin.close()
    except BrokenPipeError:
        pass
    errors = process.stderr.read().decode()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    process.stderr.close()
    try:
        process.stdin.close()
    except BrokenPipeError:
        pass
    os.close(controller)
    reader.join()
    return os.waitstatus_to_exitcode(status), errors, written, usage.ru_maxrss * 1024


class EndlessStreams(unittest.TestCase):
    def test_each_is_refused_early_in_bounded_memory(self):
        damaged = "charart-cli: \"/dev/stdin\" is not a valid %s picture: %s\n"
        cases = [
            # start, what follows it, the message, the most it may take in, the most memory
            ("png-signature-then-zeros.png", ZEROS, damaged % ("PNG", "its data is damaged"), MiB, 48 * MiB),
            ("png-1x1-then-endless-chunk.png", ZEROS,
             damaged % ("PNG", "it goes on past what a 1×1 picture needs"), 65 * MiB, 48 * MiB),
            ("gif-endless-comment.gif", COMMENT_BLOCKS,
             damaged % ("GIF", "its first 64 MiB do not say how large it is"), 65 * MiB, 48 * MiB),
            ("jpeg-start-then-zeros.jpg", ZEROS,
             damaged % ("JPEG", "its first 64 MiB do not say how large it is"), 65 * MiB, 48 * MiB),
            ("webp-riff-then-zeros.webp", ZEROS, damaged % ("WebP", "its data is damaged"), MiB, 48 * MiB),
            # WebP is decoded from memory: what it holds is bounded, not streamed.
            ("webp-1x1-riff-claims-4-gib.webp", ZEROS,
             damaged % ("WebP", "it goes on past what a 1×1 picture needs"), 65 * MiB, 112 * MiB),
        ]
        for start, rest, message, most_read, most_memory in cases:
            with self.subTest(start=start):
                status, errors, written, peak = run_on_stream(start, rest, 512 * MiB)
                self.assertEqual((status, errors), (1, message))
                self.assertLess(written, most_read)
                if not SANITIZED:
                    self.assertLess(peak, most_memory)

    def test_padding_after_a_whole_picture_is_never_read(self):
        status, errors, written, peak = run_on_stream("png-1x1-then-padding.png", ZEROS, 512 * MiB)
        self.assertEqual((status, errors), (0, ""))
        self.assertLess(written, MiB)
        if not SANITIZED:
            self.assertLess(peak, 48 * MiB)


class DamagedFiles(unittest.TestCase):
    def test_each_says_why_in_plain_words(self):
        cases = [
            ("png-bad-crc.png", "PNG", "its data is damaged"),
            ("png-truncated-idat.png", "PNG", "it is cut short"),
            ("gif-truncated-lzw.gif", "GIF", "it is cut short"),
            ("jpeg-bogus-table-index.jpg", "JPEG", "its data is damaged"),
            ("webp-truncated.webp", "WebP", "it is cut short"),
        ]
        for name, format_name, why in cases:
            with self.subTest(name=name):
                controller, terminal = pty.openpty()
                run = subprocess.run([CLI, "-b", os.path.join(BAD, name), "墨"], stdout=terminal,
                                     stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=60,
                                     env=dict(os.environ, LC_ALL="C.UTF-8"))
                os.close(terminal)
                os.close(controller)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stderr.decode(), "charart-cli: \"%s\" is not a valid %s picture: %s\n"
                                 % (os.path.join(BAD, name), format_name, why))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[2:])
