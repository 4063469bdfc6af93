# Everything a fresh machine needs: `make run` and `make test`. `make` alone lists the targets.
BUILD    ?= build
SANBUILD ?= build-sanitize
JOBS     ?= $(shell nproc)
ARGS     ?=
export ARGS
PREFIX   ?= /usr/local

# cmake --build runs make again below this one, which would announce every directory it enters.
MAKEFLAGS += --no-print-directory
.DEFAULT_GOAL := help

# Debian packages, one list per need: building the program, then the tests on top of it. As root
# a target installs what its lists name and is missing; otherwise it names them and stops. Add a
# package a test needs to TEST_PACKAGES. The end-to-end tests run a DOS program in dosbox and
# check the package with lintian.
BUILD_PACKAGES := cmake g++ make libncurses-dev
TEST_PACKAGES  := pkg-config libgtest-dev libgmock-dev libvterm-dev clang libclang-rt-14-dev \
                  valgrind xxd dpkg-dev file lintian dosbox zsh fish \
                  tmux screen xvfb xauth libvte-2.91-dev
PACKAGES       := $(BUILD_PACKAGES)
test sanitize fuzz fuzz-build fuzz-smoke pictures: PACKAGES += $(TEST_PACKAGES)

# The program and its drive Z: (COMMAND.COM and the viewers), which it depends on.
PROGRAM_TARGETS := quorvantel

# `make test FUZZ_SMOKE=` leaves out the short fuzzing run.
FUZZ_SMOKE ?= yes

.PHONY: help run build program configure test sanitize deps clean format install uninstall deb

help:
	@echo 'make run       build the program and run it in this terminal (ARGS='"'"'*.TXT #N'"'"' passes words)'
	@echo 'make test      build everything and run every test, with a short fuzzing run'
	@echo 'make sanitize  the tests again under the address and undefined sanitizers'
	@echo 'make build     build the program, its drive Z:, the tests and the benchmarks'
	@echo 'make install   install under PREFIX (/usr/local); DESTDIR stages it elsewhere'
	@echo 'make uninstall remove what the last make install put (DESTDIR as for it)'
	@echo 'make deb       the Debian package, built from the program alone in build-deb'
	@echo 'make bench     the benchmarks against nnn, lf, vifm, mc, ranger and fzf'
	@echo 'make pictures  the README'"'"'s screenshot and the benchmark README'"'"'s plot, made anew'
	@echo 'make fuzz      every fuzz target for FUZZ_SECONDS (60) over its corpus'
	@echo 'make format    clang-format every source file'
	@echo 'make clean     remove the build directories'
	@echo 'make help      this list'

deps:
	@command -v dpkg-query >/dev/null || exit 0; missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	  else \
	    echo "missing Debian packages:$$missing (install them: sudo apt-get install$$missing)"; exit 1; \
	  fi; \
	fi

# Configures $(BUILD) unless an earlier configure finished: CMake writes its cache first and the
# build system last, so a cache without a build system is a configure that failed half-way.
configure: deps
	@if [ ! -f "$(BUILD)/Makefile" ] && [ ! -f "$(BUILD)/build.ninja" ]; then \
	  echo "cmake -S . -B $(BUILD)"; \
	  cmake -S . -B "$(BUILD)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$(PREFIX)"; \
	fi

build: configure
	cmake --build "$(BUILD)" -j $(JOBS)

program: configure
	cmake --build "$(BUILD)" -j $(JOBS) --target $(PROGRAM_TARGETS)

# set -f keeps the shell from expanding a mask such as *.TXT before the program sees it, and
# ARGS comes from the environment so that a word such as #N is not read as a comment. The
# program's normal end is status 1 (0 after --help or --version): both are a success here, any
# other status is passed on.
run: program
	@set -f; status=0; "$(BUILD)/quorvantel" $$ARGS || status=$$?; \
	if [ $$status -eq 1 ]; then exit 0; fi; exit $$status

# $(1): the build directory; $(2): settings for the tests' environment. ctest shows a skipped
# test's name only; the reasons follow from its log, and ctest's status stands.
define run_ctest
	@status=0; cd "$(1)" && $(2) ctest --output-on-failure --no-tests=error -j $(JOBS) || status=$$?; \
	  sh "$(CURDIR)/tests/skip_reasons.sh" .; exit $$status
endef

# A build directory configured without the tests (by make run on a machine without their
# packages) gets them now; ctest fails when it finds none.
test: deps $(if $(FUZZ_SMOKE),fuzz-smoke)
	cmake -S . -B "$(BUILD)" -DBUILD_TESTING=ON
	cmake --build "$(BUILD)" -j $(JOBS)
	$(call run_ctest,$(BUILD),)

# The tests again under the sanitizers; the benchmarks, which no test runs, are left to the
# other builds.
sanitize: deps
	cmake -S . -B "$(SANBUILD)" -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DBUILD_TESTING=ON \
	  -DQV_BENCH=OFF
	cmake --build "$(SANBUILD)" -j $(JOBS)
	$(call run_ctest,$(SANBUILD),ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1)

# The program finds its Z: drive from where it stands, so the prefix may change at install time.
# DESTDIR stages the files under another root: make install DESTDIR=/tmp/stage PREFIX=/usr
# Both are the CMake build's own targets (install/strip, uninstall), which take the prefix from
# its cache and DESTDIR from the environment; uninstall reads the manifest install wrote,
# $(BUILD)/install_manifest.txt.
install: build
	cmake -S . -B "$(BUILD)" -DCMAKE_INSTALL_PREFIX="$(PREFIX)" > /dev/null
	DESTDIR="$(DESTDIR)" cmake --build "$(BUILD)" --target install/strip

uninstall:
	@if [ ! -f "$(BUILD)/install_manifest.txt" ]; then \
	  echo "nothing to uninstall: no $(BUILD)/install_manifest.txt (make install writes it)"; exit 1; \
	fi
	DESTDIR="$(DESTDIR)" cmake --build "$(BUILD)" --target uninstall

# $(DEBBUILD)/quorvantel_VERSION_ARCH.deb, installed to /usr; dpkg-shlibdeps and file compute its
# dependencies. A build of its own without the tests and benchmarks, since cpack builds every
# target of the tree it packages.
DEBBUILD ?= build-deb
deb: PACKAGES += dpkg-dev file
deb: deps
	cmake -S . -B "$(DEBBUILD)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DQV_BENCH=OFF
	cmake --build "$(DEBBUILD)" -j $(JOBS)
	cd "$(DEBBUILD)" && cpack -G DEB

format:
	find src tests dos bench -name '*.cpp' -o -name '*.h' | xargs -d '\n' clang-format -i

clean:
	rm -rf "$(BUILD)" "$(SANBUILD)" "$(FUZZBUILD)" "$(DEBBUILD)" "$(BENCHBUILD)"

# Benchmarks, in a Release build of their own, never run by `make test`. As root the peers they
# measure against (nnn, lf, vifm, mc, ranger, fzf) are installed first; otherwise those present
# are measured. Figures: $(BENCHBUILD)/bench-results.txt and .json, large-results.json,
# picker-results.json, micro-results.json.
BENCHBUILD     ?= build-bench
BENCH_PACKAGES := pkg-config libvterm-dev libbenchmark-dev nnn lf vifm mc ranger fzf
BENCHARGS      ?=

.PHONY: bench bench-deps

bench-deps:
	@if [ "$$(id -u)" = 0 ]; then \
	  $(MAKE) --no-print-directory deps PACKAGES="$(BUILD_PACKAGES) $(BENCH_PACKAGES)"; \
	else \
	  $(MAKE) --no-print-directory deps; \
	fi

bench: bench-deps
	cmake -S . -B "$(BENCHBUILD)" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build "$(BENCHBUILD)" -j $(JOBS)
	@if [ -x "$(BENCHBUILD)/bench/micro_bench" ]; then \
	  "$(BENCHBUILD)/bench/micro_bench" --benchmark_out="$(BENCHBUILD)/micro-results.json" \
	    --benchmark_out_format=json; \
	fi
	"$(BENCHBUILD)/bench/terminal_bench" --json "$(BENCHBUILD)/bench-results.json" \
	  --large-json "$(BENCHBUILD)/large-results.json" \
	  --picker-json "$(BENCHBUILD)/picker-results.json" --table "$(BENCHBUILD)/bench-results.txt" \
	  $(BENCHARGS)

# The pictures the READMEs show, made anew: doc/screenshot.svg from the program run at 80x25 in
# a demo directory (the screen's text is printed too, for the README's text block), and
# bench/large-directories.svg from the large-directory figures of the last `make bench`.
.PHONY: pictures

pictures: configure
	cmake --build "$(BUILD)" -j $(JOBS) --target screenshot
	"$(BUILD)/tests/screenshot" doc/screenshot.svg
	@if [ -f "$(BENCHBUILD)/large-results.json" ]; then \
	  bench/plot_large.sh "$(BENCHBUILD)/large-results.json" > bench/large-directories.svg.new && \
	  mv bench/large-directories.svg.new bench/large-directories.svg && \
	  echo "bench/large-directories.svg from $(BENCHBUILD)/large-results.json"; \
	else \
	  echo "no $(BENCHBUILD)/large-results.json: make bench first, for bench/large-directories.svg"; \
	fi

# Fuzzing with libFuzzer in a clang build of its own. `make fuzz` runs every target for
# FUZZ_SECONDS over its seed corpus and what earlier runs found: new inputs go to
# $(FUZZBUILD)/corpus, crashes to $(FUZZBUILD)/artifacts, and tests/fuzz/corpus is only read.
# `make test` runs each target for FUZZ_SMOKE_SECONDS over the seeds, into a scratch directory.
FUZZBUILD          ?= build-fuzz
FUZZ_SECONDS       ?= 60
FUZZ_SMOKE_SECONDS ?= 3
FUZZ_TARGETS       := key_decoder dos_mask dos_names dos_path picker_paths command_line edit_field \
                      dosbox_settings

.PHONY: fuzz fuzz-build fuzz-smoke

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B "$(FUZZBUILD)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQV_FUZZ=ON -DBUILD_TESTING=OFF -DQV_BENCH=OFF
	cmake --build "$(FUZZBUILD)" --target fuzz_targets -j $(JOBS)

# $(1): the seconds per target; $(2): the directory that takes the new inputs, before the seeds.
define run_fuzz_targets
	@failed=""; mkdir -p "$(FUZZBUILD)/logs"; for t in $(FUZZ_TARGETS); do \
	  mkdir -p "$(2)/$$t" "$(FUZZBUILD)/artifacts/$$t"; \
	  echo "fuzz_$$t: $(1) s"; \
	  if "$(FUZZBUILD)/tests/fuzz/fuzz_$$t" "$(2)/$$t" "tests/fuzz/corpus/$$t" -max_total_time=$(1) \
	       -artifact_prefix="$(FUZZBUILD)/artifacts/$$t/" -print_final_stats=1 \
	       > "$(FUZZBUILD)/logs/$$t.log" 2>&1; then \
	    grep -E '^#[0-9]+[[:space:]]+DONE' "$(FUZZBUILD)/logs/$$t.log"; \
	  else \
	    tail -n 40 "$(FUZZBUILD)/logs/$$t.log"; failed="$$failed $$t"; \
	  fi; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz targets that failed:$$failed"; exit 1; fi
endef

fuzz: fuzz-build
	$(call run_fuzz_targets,$(FUZZ_SECONDS),$(FUZZBUILD)/corpus)

fuzz-smoke: fuzz-build
	rm -rf "$(FUZZBUILD)/smoke"
	$(call run_fuzz_targets,$(FUZZ_SMOKE_SECONDS),$(FUZZBUILD)/smoke)
