#!/usr/bin/python3
"""The web page's figures: what it transfers until the first art, and how
long its conversions take against charart-cli's.

    bench/web.py --site build-web --cli build/app/charart-cli [--runs 15]

- Transfer: every file the page and its worker asked the server for until
  the default text's art was shown, each gzipped at level 6 as a static host
  serves it. Budget: 4 MB.
- 墨韵书坊: the library's time in the worker for the default conversion
  (the page's own figure, Memo1's data-milliseconds), and from the click
  to the art on the page. Budget: 50 ms.
- 2,000 units: the same in the page, against charart-cli with the same
  face file writing to a file (its whole run). Budget: 3 times.
Each figure is the median of --runs.
"""

import argparse
import functools
import gzip
import http.server
import os
import statistics
import subprocess
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

# 2,000 units of ordinary text: a poem's characters over and over.
POEM = "春眠不觉晓处处闻啼鸟夜来风雨声花落知多少床前明月光疑是地上霜举头望山低头思故乡"
LONG_TEXT = (POEM * (2000 // len(POEM) + 1))[:2000]


class CountingHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the site and notes each file the page asked for, its own and
    its worker's alike."""
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}
    served = []

    def do_GET(self):
        CountingHandler.served.append(self.path.split("?")[0])
        super().do_GET()

    def log_message(self, *args):
        pass


def start_browser(temp):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--user-data-dir=" + os.path.join(temp, "profile"), "--window-size=1280,900"):
        options.add_argument(argument)
    return webdriver.Chrome(options=options, service=Service(executable_path="/usr/bin/chromedriver"))


def wait(driver):
    WebDriverWait(driver, 120).until(
        lambda d: d.execute_script("return document.getElementById('status').dataset.state") in ("done", "error"))


def convert_in_page(driver, text):
    """(library time in the worker, click to art) in milliseconds."""
    return driver.execute_async_script("""
        const [text, done] = arguments;
        document.getElementById('Edit1').value = text;
        const status = document.getElementById('status');
        const memo = document.getElementById('Memo1');
        const started = performance.now();
        status.dataset.state = 'asked';
        new MutationObserver((changes, observer) => {
          if (status.dataset.state === 'done' || status.dataset.state === 'error') {
            observer.disconnect();
            done([Number(memo.dataset.milliseconds), performance.now() - started, status.dataset.state]);
          }
        }).observe(status, {attributes: true});
        document.getElementById('Button1').click();
    """, text)


def median_in_page(driver, text, runs):
    library, page = [], []
    for _ in range(runs):
        worker_ms, click_ms, state = convert_in_page(driver, text)
        if state != "done":
            raise SystemExit("the page could not convert: " + driver.find_element("id", "status").text)
        library.append(worker_ms)
        page.append(click_ms)
    return statistics.median(library), statistics.median(page)


def median_native(cli, font, text, runs, temp):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    out = os.path.join(temp, "art.txt")
    times = []
    for _ in range(runs):
        started = time.perf_counter()
        subprocess.run([cli, "-f", font, "--crlf", "-o", out, "--", text], check=True, env=env)
        times.append((time.perf_counter() - started) * 1000)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--site", default="build-web")
    parser.add_argument("--cli", default="build/app/charart-cli")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    site = os.path.abspath(args.site)

    with tempfile.TemporaryDirectory(prefix="charart-web-bench-") as temp:
        httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(CountingHandler, directory=site))
        threading.Thread(target=httpd.serve_forever, daemon=True).start()
        url = "http://127.0.0.1:%d/" % httpd.server_address[1]
        driver = start_browser(temp)
        try:
            driver.get(url)
            wait(driver)
            fetched = sorted(set(CountingHandler.served))
            total = 0
            print("transfer until the first art (gzip -6):")
            for name in fetched:
                path = name.lstrip("/") or "index.html"
                with open(os.path.join(site, path), "rb") as f:
                    size = len(gzip.compress(f.read(), 6))
                total += size
                print("  %-20s %9d bytes" % (path, size))
            print("  %-20s %9d bytes (%.2f MB; budget 4 MB)" % ("total", total, total / 1e6))

            worker_ms, click_ms = median_in_page(driver, "墨韵书坊", args.runs)
            print("墨韵书坊, F 宋体, A 12: %.2f ms in the library, %.1f ms click to art (budget 50 ms)"
                  % (worker_ms, click_ms))
            worker_ms, click_ms = median_in_page(driver, LONG_TEXT, args.runs)
            native_ms = median_native(args.cli, os.path.join(site, "fonts", "song.ttf"), LONG_TEXT, args.runs, temp)
            print("2,000 units, F 宋体, A 12: %.1f ms in the library, %.1f ms click to art; "
                  "charart-cli %.1f ms; %.2f times (budget 3)"
                  % (worker_ms, click_ms, native_ms, worker_ms / native_ms))
        finally:
            driver.quit()
            httpd.shutdown()


if __name__ == "__main__":
    main()
