# Two commands from a fresh Debian machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
PACKAGES := $(shell grep -v '^\#' packages.txt)

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_TARGETS ?= $(notdir $(basename $(wildcard tests/fuzz/fuzz_*.cpp)))

.PHONY: deps configure build run test bench fuzz clean

# apt-get runs only when a package of the list is missing.
deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing: $$missing"; \
		SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
		$$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/mirelon

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

# Exploring fuzz runs for a developer (CI runs .ci/fuzz: fixed seed, fixed runs, fresh folders).
# Each target runs FUZZ_SECONDS with a random seed from its own folder in $(FUZZ_BUILD)/run; what it
# learns stays in $(FUZZ_BUILD)/corpus/<target> for the next run, failing inputs go to
# $(FUZZ_BUILD)/crashes. `make fuzz FUZZ_TARGETS=fuzz_log_roundtrip FUZZ_SECONDS=3600` runs one.
fuzz: deps
	@[ -f $(FUZZ_BUILD)/build.ninja ] || cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DMIRELON_GUI=OFF -DMIRELON_SANITIZE=ON -DMIRELON_FUZZ=ON -DMIRELON_BENCH=OFF \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@set -e; top=$$(pwd); mkdir -p $(FUZZ_BUILD)/crashes; \
	for name in $(FUZZ_TARGETS); do \
		seeds=$$top/tests/fuzz/corpus/$${name#fuzz_}; corpus=$$top/$(FUZZ_BUILD)/corpus/$$name; \
		mkdir -p $$corpus $(FUZZ_BUILD)/run/$$name; \
		echo "== $$name for $(FUZZ_SECONDS) s"; \
		(cd $(FUZZ_BUILD)/run/$$name && $$top/$(FUZZ_BUILD)/bin/$$name -max_total_time=$(FUZZ_SECONDS) \
			-rss_limit_mb=2048 -timeout=60 -artifact_prefix=$$top/$(FUZZ_BUILD)/crashes/$$name- \
			$$corpus $$seeds) || echo "$$name found a failing input: see $(FUZZ_BUILD)/crashes"; \
	done

clean:
	rm -rf $(BUILD)
