#!/usr/bin/python3
"""The web page's figures: what it transfers until the first art, and how
long its conversions take against charart-cli's.

    bench/web.py --site build-web --cli build/app/charart-cli [--runs 15]

- Transfer: every file the page and its worker asked the server for until
  the default text's art was shown, each gzipped at level 6 as a static host
  serves it. Budget: 400 kB. The same for an Arabic word in the Sans face,
  opened as a shared link in a new browser: the shaping module's share.
- Time to the first art on a slow mobile link (Chromium's network
  throttling at 1.6 Mbit/s down, 0.75 up, 150 ms latency), from opening the
  page in a new browser to the art shown. Budget: 3 s.
- 墨韵书坊: the library's time in the worker for the default conversion
  (the page's own figure, Memo1's data-milliseconds), and from the click
  to the art on the page. Budget: 50 ms.
- 2,000 units: the same in the page, against charart-cli with the same
  whole face file writing to a file (its whole run). Budget: 3 times.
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
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

# 2,000 units of ordinary text: a poem's characters over and over.
POEM = "春眠不觉晓处处闻啼鸟夜来风雨声花落知多少床前明月光疑是地上霜举头望山低头思故乡"
LONG_TEXT = (POEM * (2000 // len(POEM) + 1))[:2000]


class CountingHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the site gzipped, as a static host does, and notes each file
    the page asked for, its own and its worker's alike."""
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".webmanifest": "application/manifest+json"}
    served = []

    def do_GET(self):
        CountingHandler.served.append(self.path.split("?")[0])
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if "gzip" not in self.headers.get("Accept-Encoding", "") or not os.path.isfile(path):
            return super().do_GET()
        with open(path, "rb") as f:
            body = gzip.compress(f.read(), 6)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # a browser that quit while the page's offline copy was being made

    def log_message(self, *args):
        pass


def start_browser(temp, profile="profile"):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--user-data-dir=" + os.path.join(temp, profile), "--window-size=1280,900"):
        options.add_argument(argument)
    return webdriver.Chrome(options=options, service=Service(executable_path="/usr/bin/chromedriver"))


def wait(driver):
    WebDriverWait(driver, 120).until(
        lambda d: d.execute_script("return document.getElementById('status').dataset.state") in ("done", "error"))


def transfer(site, names):
    """Each file's size gzipped at level 6, and their total, in bytes."""
    sizes = {}
    for name in sorted(set(names)):
        path = name.lstrip("/") or "index.html"
        if path.endswith("/"):
            path += "index.html"
        if os.path.isfile(os.path.join(site, path)):
            with open(os.path.join(site, path), "rb") as f:
                sizes[path] = len(gzip.compress(f.read(), 6))
    return sizes, sum(sizes.values())


def shaped_transfer(url, site, temp):
    """What a new browser fetches until the art of an Arabic word."""
    before = len(CountingHandler.served)
    driver = start_browser(temp, "arabic")
    try:
        driver.get(url + "#" + urllib.parse.urlencode({"t": "مرحبا", "f": "sans", "s": "0"}))
        wait(driver)
    finally:
        driver.quit()
    return transfer(site, CountingHandler.served[before:])


def first_art_throttled(url, temp, run):
    """Seconds from asking for the page to its first art, in a new browser
    on a slow mobile link."""
    driver = start_browser(temp, "throttled-%d" % run)
    try:
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 150,
            "downloadThroughput": 1.6e6 / 8, "uploadThroughput": 0.75e6 / 8})
        started = time.perf_counter()
        driver.get(url)
        wait(driver)
        return time.perf_counter() - started
    finally:
        driver.quit()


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
        # Alone, before another browser's offline copy fetches on its own.
        sizes, total = shaped_transfer(url, site, temp)
        print("transfer until the art of مرحبا in Sans, in a new browser (gzip -6):")
        for path, size in sizes.items():
            print("  %-20s %9d bytes" % (path, size))
        print("  %-20s %9d bytes (%.0f kB)" % ("total", total, total / 1e3))
        CountingHandler.served.clear()
        driver = start_browser(temp)
        try:
            driver.get(url)
            wait(driver)
            fetched = sorted(set(CountingHandler.served))
            total = 0
            print("transfer until the first art (gzip -6):")
            for name in fetched:
                path = name.lstrip("/") or "index.html"
                if path.endswith("/"):
                    path += "index.html"
                with open(os.path.join(site, path), "rb") as f:
                    data = f.read()
                size = len(gzip.compress(data, 6))
                total += size
                print("  %-20s %9d bytes" % (path, size))
            print("  %-20s %9d bytes (%.0f kB; budget 400 kB)" % ("total", total, total / 1e3))
            times = sorted(first_art_throttled(url, temp, run) for run in range(3))
            print("first art at 1.6 Mbit/s, 150 ms: %.2f s (median of 3; %.2f to %.2f; budget 3 s)"
                  % (times[1], times[0], times[2]))

            worker_ms, click_ms = median_in_page(driver, "墨韵书坊", args.runs)
            print("墨韵书坊, F 宋体, A 12: %.2f ms in the library, %.1f ms click to art (budget 50 ms)"
                  % (worker_ms, click_ms))
            worker_ms, click_ms = median_in_page(driver, LONG_TEXT, args.runs)
            native_ms = median_native(args.cli, "/usr/share/fonts/truetype/arphic/uming.ttc", LONG_TEXT, args.runs, temp)
            print("2,000 units, F 宋体, A 12: %.1f ms in the library, %.1f ms click to art; "
                  "charart-cli %.1f ms; %.2f times (budget 3)"
                  % (worker_ms, click_ms, native_ms, worker_ms / native_ms))
        finally:
            driver.quit()
            httpd.shutdown()


if __name__ == "__main__":
    main()
