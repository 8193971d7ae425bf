# make run   — install what is missing, build (Release), start the program
# make test  — install what is missing, build, run every test
# make bench — speed and memory figures (see bench/README.md)
# make fuzz  — run each fuzzer for FUZZ_SECONDS (default 600)

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
RUN_DIR ?= $(BUILD)/run

.PHONY: all deps build run test install clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-charart $(BUILD)

test: deps
	cmake -S . -B $(BUILD)-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHARART_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-test -j $(JOBS)
	cd $(BUILD)-test && ctest --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-test
