# Entry points: `make run` builds and starts the client, `make test` builds and runs every test,
# `make bench` measures the client beside a bare engine window and Chromium (figures only).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build run test bench clean

all: build

deps:
	scripts/install-deps.sh build test

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/vexo-ingest

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Extra arguments for the benchmark, e.g. BENCH_ARGS="--runs 3 --cycles 20" or "--client antes=/path".
BENCH_ARGS ?=
bench: deps $(BUILD_DIR)/CMakeCache.txt
	scripts/install-deps.sh bench
	cmake --build $(BUILD_DIR) -j $(JOBS) --target vexo-bench
	./$(BUILD_DIR)/bench/vexo-bench --out $(BUILD_DIR)/bench $(BENCH_ARGS)

clean:
	rm -rf $(BUILD_DIR)

# The demo Ingest server on 127.0.0.1:8080, then the client: type localhost in the start page.
.PHONY: demo
demo: build
	demo/run-demo.sh $(BUILD_DIR)

# Everything built with AddressSanitizer and UndefinedBehaviorSanitizer in a folder of its own, then
# every test there (tests/sanitizers/run-suite.sh says which processes are checked for leaks). Only the
# project's code is instrumented; GLib, GTK and WebKit are not.
SANITIZE_DIR ?= build-sanitize
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
# GCC warns falsely about std::function inside an instrumented <regex>.
SANITIZE_WARNINGS = -Wno-maybe-uninitialized

.PHONY: sanitize
sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_FLAGS="$(SANITIZE_FLAGS) $(SANITIZE_WARNINGS)" -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS) $(SANITIZE_WARNINGS)"
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	tests/sanitizers/run-suite.sh $(SANITIZE_DIR) $(JOBS)

# Every fuzz target for FUZZ_SECONDS from its seeds (`make test` gives each 5 s); an input that breaks
# a property is kept in $(BUILD_DIR)/fuzz/findings.
FUZZ_SECONDS ?= 60
.PHONY: fuzz
fuzz: build
	for fuzzer in $(BUILD_DIR)/fuzz/fuzz_*; do \
		tests/fuzz/run-fuzzer.sh $$fuzzer tests/fuzz/corpus/$${fuzzer##*/fuzz_} $(BUILD_DIR)/fuzz/findings $(FUZZ_SECONDS) || exit 1; \
	done
