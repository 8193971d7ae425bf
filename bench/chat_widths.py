#!/usr/bin/python3
"""How many full-width characters a chat line holds, measured in headless
Chromium: the figures behind --chat phone and --chat desktop.

A phone: a 390-pixel-wide screen (the common iPhone width), a message bubble
beside a 40-pixel avatar, text at 17 pixels, the bubble at most the screen
less the avatar's column and a 40-pixel gutter on the other side. A desktop: a
1280-pixel window with a 280-pixel list of chats, the message column beside
it, text at 14 pixels, a bubble at most 60 % of the column. The count is
how many ideographs fit the first line of a bubble filled with them, in
Noto Sans CJK SC (a chat's CJK face), where ■ and U+3000 take the same
full width; and how many braille patterns (U+28FF, all eight dots) fit,
in the face the browser falls back on for them (Noto Sans CJK has none):
the figures behind --dots with --chat.

With --art FILE --screenshot PNG, also draws FILE's rows pasted into the
phone's bubble, as a reader sees them.

usage: bench/chat_widths.py [--art FILE --screenshot PNG]
"""
import argparse
import html
import json
import os
import re
import subprocess
import sys
import tempfile

FACE = "Noto Sans CJK SC"

PAGE = """<!doctype html><meta charset="utf-8">
<meta name="viewport" content="width=device-width">
<style>
body {{ margin: 0; background: #ededed; font-family: '{face}'; }}
.screen {{ width: {width}px; }}
.list {{ display: {list}; float: left; width: 280px; height: 100vh; background: #e6e6e6; }}
.column {{ overflow: hidden; padding: 12px 0; }}
.message {{ display: flex; align-items: flex-start; margin: 10px 12px; }}
.avatar {{ flex: none; width: 40px; height: 40px; border-radius: 4px; background: #7aa0c8; margin-right: 10px; }}
.bubble {{ background: #fff; border-radius: 6px; padding: 9px 12px; font-size: {font}px; line-height: 1.35;
          max-width: {bubble}; white-space: pre-wrap; overflow-wrap: anywhere; }}
.title {{ text-align: center; font-size: 17px; padding: 12px 0 0; }}
</style>
<div class="screen"><div class="list"></div><div class="column">
<div class="title">{title}</div>
<div class="message"><div class="avatar"></div><div class="bubble" id="bubble">{text}</div></div>
</div></div>
{script}"""

COUNT = """<script>
const bubble = document.getElementById("bubble");
const node = bubble.firstChild;
const range = document.createRange();
let firstTop = null, fits = 0;
for (let i = 0; i < node.length; ++i) {
  range.setStart(node, i); range.setEnd(node, i + 1);
  const box = range.getBoundingClientRect();
  if (firstTop === null) firstTop = box.top;
  if (box.top > firstTop + 1) break;
  fits = i + 1;
}
const out = document.createElement("output"); out.id = "measured";
out.textContent = JSON.stringify({fits});
document.body.appendChild(out);
</script>"""

SCREENS = {
    "phone": dict(width=390, height=844, list="none", font=17, bubble="calc(390px - (12px + 40px + 10px) - 40px - 24px)"),
    "desktop": dict(width=1280, height=800, list="block", font=14, bubble="calc(0.6 * (1280px - 280px))"),
}


def chromium(folder, page, *arguments):
    home = os.path.join(folder, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home)
    path = os.path.join(folder, "page.html")
    with open(path, "w", encoding="utf-8") as out:
        out.write(page)
    return subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                           "--hide-scrollbars", "--user-data-dir=" + os.path.join(home, "profile"), *arguments,
                           "file://" + path], capture_output=True, env=env, timeout=120)


def fits(folder, screen, character="\u58a8"):
    layout = SCREENS[screen]
    page = PAGE.format(face=FACE, title="", text=character * 200, script=COUNT, **{
        k: v for k, v in layout.items() if k != "height"})
    done = chromium(folder, page, "--window-size=%d,%d" % (layout["width"], layout["height"]), "--dump-dom")
    found = re.search(r'<output id="measured">(.*?)</output>', done.stdout.decode(), re.S)
    if not found:
        raise SystemExit("Chromium measured nothing:\n" + done.stderr.decode()[-2000:])
    return json.loads(html.unescape(found.group(1)))["fits"]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--art")
    ap.add_argument("--screenshot")
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        for screen, layout in SCREENS.items():
            print(f"{screen:8} {layout['width']:5} px wide, {layout['font']} px text: "
                  f"{fits(folder, screen)} full-width characters a line, "
                  f"{fits(folder, screen, chr(0x28FF))} braille patterns")
        if a.art and a.screenshot:
            with open(a.art, encoding="utf-8") as art:
                rows = art.read().rstrip("\n")
            layout = SCREENS["phone"]
            page = PAGE.format(face=FACE, title="charart-cli --chat phone", text=html.escape(rows), script="",
                               **{k: v for k, v in layout.items() if k != "height"})
            done = chromium(folder, page, "--window-size=%d,%d" % (layout["width"], layout["height"]),
                            "--screenshot=" + os.path.abspath(a.screenshot))
            if done.returncode != 0 or not os.path.exists(a.screenshot):
                raise SystemExit("Chromium drew nothing:\n" + done.stderr.decode()[-2000:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
