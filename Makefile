# Entry points: `make run` builds and starts the client, `make test` builds and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build run test clean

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

clean:
	rm -rf $(BUILD_DIR)

# The demo Ingest server on 127.0.0.1:8080, then the client: type localhost in the start page.
.PHONY: demo
demo: build
	demo/run-demo.sh $(BUILD_DIR)

# Every fuzz target for FUZZ_SECONDS from its seeds (`make test` gives each 5 s); an input that breaks
# a property is kept in $(BUILD_DIR)/fuzz/findings.
FUZZ_SECONDS ?= 60
.PHONY: fuzz
fuzz: build
	for fuzzer in $(BUILD_DIR)/fuzz/fuzz_*; do \
		tests/fuzz/run-fuzzer.sh $$fuzzer tests/fuzz/corpus/$${fuzzer##*/fuzz_} $(BUILD_DIR)/fuzz/findings $(FUZZ_SECONDS) || exit 1; \
	done
