"""Headless Chromium for the format tests: a page opened from a file, and
what a script in it left in an <output> element, as JSON."""

import html
import json
import os
import re
import subprocess


def output_of_page(folder, path, output_id):
    """Opens the page at `path` with a profile and a home inside `folder`,
    and returns (the JSON in <output id=output_id>, or None; Chromium's
    standard error) once its scripts have run."""
    home = os.path.join(folder, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home)
    result = subprocess.run(
        ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--user-data-dir=" + os.path.join(home, "profile"), "--dump-dom", "file://" + path],
        capture_output=True, env=env, timeout=120)
    found = re.search(r'<output id="%s">(.*?)</output>' % re.escape(output_id), result.stdout.decode(), re.S)
    data = json.loads(html.unescape(found.group(1))) if found else None
    return data, result.stderr.decode()[-2000:]


# Measures each row of the page's <pre> and the advance of every piece, and
# leaves the figures as JSON in an element for --dump-dom to print.
MEASURE = """
<script>
const text = document.querySelector("pre").firstChild;
const range = document.createRange();
const width = (start, end) => {
  range.setStart(text, start);
  range.setEnd(text, end);
  return range.getBoundingClientRect().width;
};
const rows = [], advances = {};
let start = 0;
for (const row of text.data.split("\\n").slice(0, -1)) {
  rows.push(width(start, start + row.length));
  for (let i = 0; i < row.length; ++i)
    (advances[row[i]] ??= []).push(width(start + i, start + i + 1));
  start += row.length + 1;
}
const out = document.createElement("output");
out.id = "measured";
out.textContent = JSON.stringify({rows, advances});
document.body.append(out);
</script>
"""
