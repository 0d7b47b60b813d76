# Builds, runs and tests NODLUX. Missing Debian packages are installed when run as
# root; otherwise the exact install command is printed.
PACKAGES := g++ cmake make pkg-config libncurses-dev libgtest-dev libgmock-dev dpkg-dev \
            libbenchmark-dev libpng-dev libcli11-dev libxml2-dev libtomlplusplus-dev tmux \
            libcairo2-dev fonts-dejavu-core poppler-utils pmccabe
# Only `make fuzz` needs clang with libFuzzer and the sanitizer runtimes.
FUZZ_PACKAGES := clang libclang-rt-dev
MAKEFLAGS += --no-print-directory
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
BUILD    := build
SANITIZE := build-sanitize
BENCHDIR := build-bench
PACKAGEDIR := build-package
# Where make install puts the program (DESTDIR, when given, goes before it).
PREFIX   ?= /usr/local
FUZZDIR  := build-fuzz
# Seconds each fuzzing harness runs for (in `make fuzz`, and in the short smoke
# that `make test` runs where clang is installed), and the length of the long soak.
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 5
SOAK_SECONDS ?= 600

.PHONY: all run test bench deps configure build program build-sanitize clean format fuzz \
        fuzz-build fuzz-smoke soak install uninstall package

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES) $(EXTRA_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing || exit 1; \
	  else \
	    echo "Missing packages. Install them with:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program alone, without the tests.
program: configure
	@cmake --build $(BUILD) -j $(JOBS) --target nodlux

build-sanitize: deps
	@cmake -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=Debug -DNODLUX_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE) -j $(JOBS)

run: program
	@./$(BUILD)/nodlux

test: build build-sanitize
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@cd $(SANITIZE) && ctest --output-on-failure -j $(JOBS) -LE e2e
	@$(MAKE) fuzz-smoke

bench: deps
	@cmake -S . -B $(BENCHDIR) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BENCHDIR) -j $(JOBS)
	@if [ -x bench/run ]; then bench/run $(BENCHDIR); else echo "bench: no benchmarks yet"; fi

# Every libFuzzer harness of fuzz/ for FUZZ_SECONDS, from its seed corpus.
fuzz:
	@$(MAKE) deps EXTRA_PACKAGES="$(FUZZ_PACKAGES)"
	@$(MAKE) fuzz-build
	@fuzz/run $(FUZZDIR) $(FUZZ_SECONDS)

fuzz-build:
	@cmake -S . -B $(FUZZDIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DNODLUX_FUZZ=ON >/dev/null
	@cmake --build $(FUZZDIR) -j $(JOBS) --target nodlux_fuzzers

# Every harness for a few seconds, so that the fuzz build cannot break unseen;
# skipped (with a note) where clang and its sanitizer runtimes are missing.
fuzz-smoke:
	@have=yes; command -v clang++ >/dev/null || have=no; \
	dpkg-query -W -f='$${Status}' libclang-rt-dev 2>/dev/null | grep -q "install ok installed" || have=no; \
	if [ $$have = yes ]; then \
	  $(MAKE) fuzz-build && fuzz/run $(FUZZDIR) $(FUZZ_SMOKE_SECONDS); \
	else \
	  echo "fuzz smoke skipped: clang and libclang-rt-dev are not installed"; \
	fi

# The random-key soak of the real program under the sanitizers, for SOAK_SECONDS.
soak: build-sanitize
	@NODLUX_SOAK_SECONDS=$(SOAK_SECONDS) ./$(SANITIZE)/tests/nodlux_tests --gtest_filter='Soak.*'

# The program, its manual page, the examples and the bash completion under
# $(DESTDIR)$(PREFIX); make uninstall removes what the latest install wrote.
install: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target nodlux
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

uninstall:
	@DESTDIR="$(DESTDIR)" cmake --build $(BUILD) --target uninstall

# A Debian package of the optimised program, installed under /usr, in
# build-package/; its dependencies come from the libraries the binary links.
# Only what it installs is built (cpack would otherwise build the tests, one
# file at a time).
package: deps
	@cmake -S . -B $(PACKAGEDIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
	@cmake --build $(PACKAGEDIR) -j $(JOBS) --target nodlux
	@cd $(PACKAGEDIR) && cpack -G DEB
	@ls $(PACKAGEDIR)/*.deb

format:
	@find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(SANITIZE) $(BENCHDIR) $(FUZZDIR) $(PACKAGEDIR)
