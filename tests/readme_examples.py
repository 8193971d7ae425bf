#!/usr/bin/python3
"""Every charart-cli example in the README runs as written from the
repository's root, with only the built charart-cli on PATH, in a shell:
the "$ " lines of a block, or every line of an sh block. A line the README
shows after a command as charart-cli's own ("charart-cli: ...") is what the
command says on standard error, and a failure it shows must fail.

The root is a folder of the test's own holding the repository's resources/
and doc/, so what the examples write stays there. The clipboard is a
stand-in xclip that takes the art and keeps it.

usage: readme_examples.py README CHARART_CLI
"""
import os
import re
import subprocess
import sys
import tempfile


def examples(readme):
    """(command, what charart-cli says or None) for each example."""
    found = []
    for language, body in re.findall(r"^```(\w*)\n(.*?)^```$", open(readme, encoding="utf-8").read(), re.S | re.M):
        lines = body.splitlines()
        prompted = any(line.startswith("$ ") for line in lines)
        for k, line in enumerate(lines):
            if prompted:
                if not line.startswith("$ "):
                    continue
                command = line[2:]
            elif language == "sh":
                command = line
            else:
                continue
            if "charart-cli" not in command or command.lstrip().startswith("#"):
                continue
            said = lines[k + 1] if prompted and k + 1 < len(lines) and lines[k + 1].startswith("charart-cli: ") \
                else None
            found.append((command, said))
    return found


def main():
    readme, cli = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    root = os.path.dirname(readme)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        bin_folder = os.path.join(work, "bin")
        os.mkdir(bin_folder)
        os.symlink(cli, os.path.join(bin_folder, "charart-cli"))
        clipboard = os.path.join(work, "clipboard")
        with open(os.path.join(bin_folder, "xclip"), "w") as out:
            out.write('#!/bin/sh\ncat > "%s"\n' % clipboard)
        os.chmod(os.path.join(bin_folder, "xclip"), 0o755)
        here = os.path.join(work, "root")
        os.mkdir(here)
        for shipped in ("resources", "doc"):
            os.symlink(os.path.join(root, shipped), os.path.join(here, shipped))
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SSH_CONNECTION", "SSH_TTY")}
        env.update(PATH=bin_folder + ":/usr/bin:/bin", LC_ALL="C.UTF-8", DISPLAY=":0",
                   HOME=os.path.join(work, "home"))
        commands = examples(readme)
        assert len(commands) >= 20, "found only %d examples" % len(commands)
        for command, said in commands:
            run = subprocess.run(["sh", "-c", command], cwd=here, env=env, capture_output=True, timeout=300,
                                 stdin=subprocess.DEVNULL)
            errors = run.stderr.decode(errors="replace")
            wanted = 1 if said and "copied" not in said else 0
            if run.returncode != wanted:
                failures.append("%s\n  status %d, not %d: %s" % (command, run.returncode, wanted, errors.strip()))
            elif said and errors.strip() != said:
                failures.append("%s\n  said %r, not %r" % (command, errors.strip(), said))
            print("ok " if not failures or not failures[-1].startswith(command) else "FAIL ", command)
        # The art the README shows for --chat wechat 山 is the art made.
        shown = open(readme, encoding="utf-8").read().split("charart-cli --chat wechat 山\n```\n\n```\n", 1)[1]
        made = subprocess.run(["charart-cli", "--chat", "wechat", "山"], cwd=here, env=env, capture_output=True)
        if shown.split("```", 1)[0] != made.stdout.decode():
            failures.append("the art shown for --chat wechat 山 is not what it makes")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
