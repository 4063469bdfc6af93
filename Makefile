# Everything a fresh machine needs: `make run` and `make test`.
BUILD    ?= build
SANBUILD ?= build-sanitize
JOBS     ?= $(shell nproc)
ARGS     ?=
export ARGS
PREFIX   ?= /usr/local

# Debian packages the build and the tests need.
PACKAGES := cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev clang \
            libclang-rt-14-dev valgrind xxd dpkg-dev file lintian

.PHONY: run build test sanitize deps clean format install deb

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	  else \
	    echo "missing Debian packages:$$missing (run as root, or install them)"; exit 1; \
	  fi; \
	fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# set -f keeps the shell from expanding a mask such as *.TXT before the program sees it, and
# ARGS comes from the environment so that a word such as #N is not read as a comment.
run: build
	@set -f; ./$(BUILD)/quorvantel $$ARGS

# The end-to-end tests run a DOS program in dosbox; nothing else needs it.
test: PACKAGES += dosbox
test: build fuzz-smoke
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

sanitize: deps
	cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON
	cmake --build $(SANBUILD) -j $(JOBS)
	cd $(SANBUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The program finds its Z: drive from where it stands, so the prefix may change at install time.
# DESTDIR stages the files under another root: make install DESTDIR=/tmp/stage PREFIX=/usr
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX) --strip

# $(BUILD)/quorvantel_VERSION_ARCH.deb, installed to /usr; dpkg-shlibdeps and file compute its
# dependencies.
deb: PACKAGES += dpkg-dev file
deb: build
	cd $(BUILD) && cpack -G DEB

format:
	find src tests dos bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(SANBUILD) $(FUZZBUILD)

# Benchmarks, in a Release build of their own, never run by `make test`. As root the peers they
# measure against (nnn, lf, vifm, mc, ranger) are installed first; otherwise those present are
# measured. Figures: $(BENCHBUILD)/bench-results.txt and .json, micro-results.json.
BENCHBUILD     ?= build-bench
BENCH_PACKAGES := libbenchmark-dev nnn lf vifm mc ranger
BENCHARGS      ?=

.PHONY: bench bench-deps

bench-deps:
	@if [ "$$(id -u)" = 0 ]; then \
	  $(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(BENCH_PACKAGES)"; \
	else \
	  $(MAKE) --no-print-directory deps; \
	fi

bench: bench-deps
	cmake -S . -B $(BENCHBUILD) -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF
	cmake --build $(BENCHBUILD) -j $(JOBS)
	@if [ -x $(BENCHBUILD)/bench/micro_bench ]; then \
	  ./$(BENCHBUILD)/bench/micro_bench --benchmark_out=$(BENCHBUILD)/micro-results.json \
	    --benchmark_out_format=json; \
	fi
	./$(BENCHBUILD)/bench/terminal_bench --json $(BENCHBUILD)/bench-results.json \
	  --large-json $(BENCHBUILD)/large-results.json --table $(BENCHBUILD)/bench-results.txt \
	  $(BENCHARGS)

# Fuzzing with libFuzzer in a clang build of its own. `make fuzz` runs every target for
# FUZZ_SECONDS over its seed corpus and what earlier runs found: new inputs go to
# $(FUZZBUILD)/corpus, crashes to $(FUZZBUILD)/artifacts, and tests/fuzz/corpus is only read.
# `make test` runs each target for FUZZ_SMOKE_SECONDS over the seeds, into a scratch directory.
FUZZBUILD          ?= build-fuzz
FUZZ_SECONDS       ?= 60
FUZZ_SMOKE_SECONDS ?= 3
FUZZ_TARGETS       := key_decoder dos_mask dos_names dos_path picker_paths command_line edit_field

.PHONY: fuzz fuzz-build fuzz-smoke

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQV_FUZZ=ON -DQV_TESTS=OFF -DQV_BENCH=OFF
	cmake --build $(FUZZBUILD) --target fuzz_targets -j $(JOBS)

# $(1): the seconds per target; $(2): the directory that takes the new inputs, before the seeds.
define run_fuzz_targets
	@failed=""; mkdir -p $(FUZZBUILD)/logs; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(2)/$$t $(FUZZBUILD)/artifacts/$$t; \
	  echo "fuzz_$$t: $(1) s"; \
	  if ./$(FUZZBUILD)/tests/fuzz/fuzz_$$t $(2)/$$t tests/fuzz/corpus/$$t -max_total_time=$(1) \
	       -artifact_prefix=$(FUZZBUILD)/artifacts/$$t/ -print_final_stats=1 \
	       > $(FUZZBUILD)/logs/$$t.log 2>&1; then \
	    grep -E '^#[0-9]+[[:space:]]+DONE' $(FUZZBUILD)/logs/$$t.log; \
	  else \
	    tail -n 40 $(FUZZBUILD)/logs/$$t.log; failed="$$failed $$t"; \
	  fi; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz targets that failed:$$failed"; exit 1; fi
endef

fuzz: fuzz-build
	$(call run_fuzz_targets,$(FUZZ_SECONDS),$(FUZZBUILD)/corpus)

fuzz-smoke: fuzz-build
	rm -rf $(FUZZBUILD)/smoke
	$(call run_fuzz_targets,$(FUZZ_SMOKE_SECONDS),$(FUZZBUILD)/smoke)
