# make run   — install what is missing, build (Release), start the program
# make test  — install what is missing, build, run every test
# make bench — speed and memory figures (see bench/README.md)
# make fuzz  — run each fuzzer for FUZZ_SECONDS (default 600)
# make deb   — the Debian package, $(BUILD)-deb/charart_<version>_<arch>.deb
# make web   — the web page, a static site in $(BUILD)-web (see web/build-site)
#
# `make test` = unit, window and command-line tests, then the same suite
# built with AddressSanitizer and UndefinedBehaviorSanitizer, then the
# Debian package built, checked, installed, used and removed, then each
# fuzzer for TEST_FUZZ_SECONDS (default 60).

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
RUN_DIR ?= $(BUILD)/run

FUZZ_SECONDS ?= 600
TEST_FUZZ_SECONDS ?= 60
FUZZERS = fuzz_bmp_reader fuzz_picture_reader fuzz_conversion

.PHONY: all deps build run test test-unit test-sanitize test-package test-web deb web fuzz fuzz-build install clean bench readme-options

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Only the programs it starts: the tests, benchmarks and manual pages wait
# for the targets that use them.
run: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target charart-programs
	@scripts/run-charart $(BUILD)

test: deps
	$(MAKE) --no-print-directory test-unit
	$(MAKE) --no-print-directory test-sanitize
	$(MAKE) --no-print-directory test-package
	$(MAKE) --no-print-directory test-web
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(TEST_FUZZ_SECONDS)

test-unit: deps
	cmake -S . -B $(BUILD)-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHARART_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-test -j $(JOBS)
	cd $(BUILD)-test && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DCHARART_WERROR=ON -DCHARART_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# A Release build for /usr, with Debian's hardening flags on top.
deb: deps
	DEB_BUILD_MAINT_OPTIONS=hardening=+all; export DEB_BUILD_MAINT_OPTIONS; \
	CXXFLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B $(BUILD)-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCHARART_BUILD_TESTS=OFF -DCHARART_USE_SOURCE_RESOURCES=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)-deb -j $(JOBS)
	rm -f $(BUILD)-deb/charart_*.deb
	cd $(BUILD)-deb && cpack -G DEB

# The library and a small entry compiled with Emscripten, twice: a small
# module, and one with shaping that the page fetches only for text that
# needs it. FreeType, HarfBuzz, FriBidi, libpng and zlib built from Debian's
# sources of the installed versions, and the faces, into a folder any
# static host serves. The build's own files go to $(BUILD)-wasm.
web: deps
	JOBS=$(JOBS) web/build-site $(BUILD)-web $(BUILD)-wasm

# The page in headless Chromium against charart-cli from the unit tests'
# build: the same art byte for byte, copying, each download, bad input,
# and axe-core's accessibility checks (from the npm registry, into
# $(BUILD)-npm).
test-web: web
	cmake -S . -B $(BUILD)-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHARART_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-test -j $(JOBS) --target charart-cli
	npm install --prefix $(BUILD)-npm --no-audit --no-fund axe-core@4
	/usr/bin/python3 tests/web/test_page.py --site $(BUILD)-web --cli $(BUILD)-test/app/charart-cli \
	  --axe $(BUILD)-npm/node_modules/axe-core/axe.min.js

# Checks the package with lintian and its file list, installs it (as root,
# or through sudo), uses it from another folder, and removes it again.
test-package: deb
	tests/package/test_package.sh $(BUILD)-deb/charart_*.deb $(BUILD)-deb

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCHARART_BUILD_FUZZ=ON -DCHARART_BUILD_UI=OFF -DCHARART_BUILD_TESTS=OFF -DCHARART_BUILD_DOCS=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)

# Each fuzzer starts from the checked-in seeds, with its dictionary in
# fuzz/dictionaries when it has one; what it finds new goes to
# $(BUILD)-fuzz/corpus, and a crash leaves its input in $(BUILD)-fuzz.
fuzz: fuzz-build
	@for f in $(FUZZERS); do \
	  mkdir -p $(BUILD)-fuzz/corpus/$$f; \
	  echo "== $$f for $(FUZZ_SECONDS) s"; \
	  dict=; if [ -f fuzz/dictionaries/$$f.dict ]; then dict=-dict=fuzz/dictionaries/$$f.dict; fi; \
	  if ! LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 $(BUILD)-fuzz/fuzz/$$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -timeout=20 \
	      -print_final_stats=1 -artifact_prefix=$(BUILD)-fuzz/ $$dict \
	      $(BUILD)-fuzz/corpus/$$f fuzz/seeds/$$f > $(BUILD)-fuzz/$$f.log 2>&1; then \
	    tail -n 80 $(BUILD)-fuzz/$$f.log; echo "$$f failed: see $(BUILD)-fuzz/$$f.log"; exit 1; \
	  fi; \
	  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' $(BUILD)-fuzz/$$f.log; \
	  grep -E '^#[0-9]+.*(DONE|INITED)' $(BUILD)-fuzz/$$f.log | tail -n 1; \
	done

# Google benchmarks, then charart-cli against the Python + Pillow peer; the
# figures and how to read them are in bench/README.md. BENCH_FLAGS go to the
# benchmark program (e.g. --benchmark_filter=Floor), COMPARE_FLAGS to the
# comparison (e.g. --runs 9 or --quick), LAYOUT_FLAGS to the layouts'
# figures (e.g. --runs 5), PICTURES_FLAGS to the pictures' (e.g. --before OLD-CLI).
BENCH_FLAGS ?=
COMPARE_FLAGS ?=
LAYOUT_FLAGS ?=
PICTURES_FLAGS ?=
bench: deps web
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DCHARART_BUILD_BENCH=ON \
	  -DCHARART_BUILD_UI=ON -DCHARART_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)-bench -j $(JOBS) --target charart_bench charart_startup_floor charart_run_floor charart-cli charart_bench_window charart
	$(BUILD)-bench/bench/charart_bench --benchmark_out=$(BUILD)-bench/bench.json \
	  --benchmark_out_format=json $(BENCH_FLAGS)
	bench/floor_ratio.py $(BUILD)-bench/bench.json
	bench/compare_peer.py --cli $(BUILD)-bench/app/charart-cli $(COMPARE_FLAGS)
	bench/layout.py --cli $(BUILD)-bench/app/charart-cli $(LAYOUT_FLAGS)
	bench/fonts.py --cli $(BUILD)-bench/app/charart-cli --floor $(BUILD)-bench/bench/charart_startup_floor
	bench/pipeline.py --cli $(BUILD)-bench/app/charart-cli --floor $(BUILD)-bench/bench/charart_run_floor
	bench/instructions.py --cli $(BUILD)-bench/app/charart-cli --floor $(BUILD)-bench/bench/charart_run_floor
	bench/pictures.py --cli $(BUILD)-bench/app/charart-cli $(PICTURES_FLAGS)
	QT_QPA_PLATFORM=offscreen $(BUILD)-bench/bench/charart_bench_window
	bench/click_to_paste.py --charart $(BUILD)-bench/app/charart --cli $(BUILD)-bench/app/charart-cli
	bench/web.py --site $(BUILD)-web --cli $(BUILD)-bench/app/charart-cli

install: build
	cmake --install $(BUILD)

# Rewrites README.md's option table from the one in app/cli_option_table.cpp.
readme-options: build
	scripts/readme-options $(BUILD)/app/charart-option-docs README.md

clean:
	rm -rf $(BUILD) $(BUILD)-test $(BUILD)-asan $(BUILD)-fuzz $(BUILD)-deb $(BUILD)-web $(BUILD)-wasm
