# make run   - install what is missing, build vn, the installer and the help
#              file (quietly), start vn in this terminal
# make test  - install what is missing, build everything, run every test
# make bench - build and run the benchmarks
# make install - build and install vn, vn-install, the help file and the
#                manual page under PREFIX (default /usr/local)
# make fuzz-long - every fuzz target for FUZZ_MINUTES in all (default 10) on all cores

BUILD       ?= build
BUILD_ASAN  ?= build-asan
BUILD_FUZZ  ?= build-fuzz
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
# A fixed seed: the short fuzzing in `make test` tries the same inputs on every
# machine, so what it finds can be run again; `make fuzz FUZZ_SEED=0` picks one.
FUZZ_SEED   ?= 1
FUZZ_SECONDS ?= 8
PREFIX      ?= /usr/local
FUZZ_MINUTES ?= 10
FUZZ_JOBS   ?= $(JOBS)
# Grown corpora of fuzz-long, kept outside the repository.
FUZZ_CORPUS ?= $(HOME)/.cache/vn-fuzz
TESTDATA    ?= ../shared/testdata

# Debian packages the build and the tests need.
BUILD_PKGS := cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev libarchive-dev
TEST_PKGS  := tmux clang libclang-rt-14-dev zip unzip arj jlha-utils unrar-free unace file zsh fish \
              libarchive-tools p7zip-full xorriso cpio zstd lz4 lzip xz-utils bzip2 btrfs-progs
BENCH_PKGS := mc

.PHONY: all configure build run test unit asan fuzz fuzz-build fuzz-long bench deps deps-test deps-bench clean install

all: build

define ensure_packages
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null; then \
	    echo "Installing:$$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing >/dev/null || \
	    { DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null && \
	      DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing >/dev/null; } || exit 1; \
	  else \
	    echo "Please install these Debian packages:$$missing"; exit 1; \
	  fi; \
	fi
endef

deps:
	$(call ensure_packages,$(BUILD_PKGS))

deps-test: deps
	$(call ensure_packages,$(TEST_PKGS))

deps-bench: deps
	$(call ensure_packages,$(BENCH_PKGS))

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Only what vn needs to run: the tests are built by `make test`. The compiler's
# lines go to a log that is shown only when the build fails.
RUN_TARGETS := vn vn_installer vn_help
run: configure
	@echo "Building vn in $(BUILD) ..."
	@cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS) >$(BUILD)/run-build.log 2>&1 || \
	  { tail -n 40 $(BUILD)/run-build.log; echo "The whole build output is in $(BUILD)/run-build.log."; exit 1; }
	@$(abspath $(BUILD))/vn

test: deps-test build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) asan
	$(MAKE) fuzz

# The unit tests once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# with the C++ library's allocator in place of the pool.
asan: deps-test
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DVN_SANITIZE=ON >/dev/null
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -L unit --timeout 600

fuzz-build: deps-test
	CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=Debug -DVN_FUZZ=ON -DVN_TESTS=OFF >/dev/null
	cmake --build $(BUILD_FUZZ) -j $(JOBS)

# Each libFuzzer target runs its regression inputs (fuzz/regressions/<target>,
# and the reproducers in $(TESTDATA)/fuzz when present), then fuzzes for a while
# over its seeds: fuzz/corpus/<target> and archives made by the real archivers.
fuzz: fuzz-build
	@fuzz/make_seeds.sh $(BUILD_FUZZ)/seeds $(TESTDATA) $(BUILD_FUZZ)/fuzz/vn_fuzz_seeds
	@set -e; for f in $(BUILD_FUZZ)/fuzz/fuzz_*; do \
	  [ -x "$$f" ] || continue; name=$$(basename $$f); \
	  mkdir -p $(BUILD_FUZZ)/corpus/$$name; \
	  seeds=; for s in fuzz/corpus/$$name $(BUILD_FUZZ)/seeds/$$name; do [ -d "$$s" ] && seeds="$$seeds $$s"; done; \
	  regressions=; for r in fuzz/regressions/$$name/* $(TESTDATA)/fuzz/$${name#fuzz_}-*; do [ -f "$$r" ] && regressions="$$regressions $$r"; done; \
	  if [ -n "$$regressions" ]; then \
	    echo "regression inputs of $$name"; \
	    $$f -timeout=10 $$regressions >$(BUILD_FUZZ)/$$name.regressions.log 2>&1 || \
	      { tail -50 $(BUILD_FUZZ)/$$name.regressions.log; exit 1; }; \
	  fi; \
	  echo "fuzzing $$name for $(FUZZ_SECONDS) s"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -seed=$(FUZZ_SEED) -timeout=10 -max_len=65536 -print_final_stats=0 -close_fd_mask=3 \
	      $(BUILD_FUZZ)/corpus/$$name $$seeds >$(BUILD_FUZZ)/$$name.log 2>&1 || \
	    { tail -50 $(BUILD_FUZZ)/$$name.log; exit 1; }; \
	done

# Every target for its share of FUZZ_MINUTES on FUZZ_JOBS cores; the corpora
# grow in FUZZ_CORPUS. One line per target: inputs, coverage, failures.
fuzz-long: fuzz-build
	fuzz/fuzz_long.sh $(BUILD_FUZZ) $(FUZZ_CORPUS) $(FUZZ_MINUTES) $(FUZZ_JOBS) $(TESTDATA)

bench: deps-bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVN_BENCH=ON -DVN_TESTS=OFF >/dev/null
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && $$b; done; true

# Where vn keeps a user's settings (platform/README.md). Settings that an older
# vn kept beside the program in $(BUILD) are moved there before the build
# directory goes; where a file of that name is there already, clean stops and
# says so, and nothing is removed.
VN_CONFIG_DIR := $(if $(filter /%,$(XDG_CONFIG_HOME)),$(XDG_CONFIG_HOME),$(HOME)/.config)/vn
VN_STATE_DIR  := $(if $(filter /%,$(XDG_STATE_HOME)),$(XDG_STATE_HOME),$(HOME)/.local/state)/vn

clean:
	@for entry in "vn.ini $(VN_CONFIG_DIR)" "vn.mnu $(VN_CONFIG_DIR)" "vn.hst $(VN_STATE_DIR)"; do \
	  name=$${entry%% *}; dir=$${entry#* }; \
	  [ -f "$(BUILD)/$$name" ] || continue; \
	  if [ -e "$$dir/$$name" ]; then \
	    echo "$(BUILD)/$$name holds settings and $$dir/$$name exists: move one of them away, then make clean again."; \
	    exit 1; \
	  fi; \
	  mkdir -p "$$dir" && mv "$(BUILD)/$$name" "$$dir/$$name" && echo "Moved $(BUILD)/$$name to $$dir/$$name" || exit 1; \
	done
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ)
