# Thin front over the CMake presets.
#   make run         build and run the status program (emulated panel without GPIO hardware)
#   make test        build and run every test
#   make install     install the build (PREFIX=/usr/local by default; DESTDIR is honoured)
#   make test-cross  cross-build for arm64 and armhf and run every test under qemu-user
#   make packages    Debian packages for arm64, armhf and this machine, in build/packages
#   make test-debian this machine's packages installed and run on a Debian 12 system under qemu
#   make bench       release build of the benchmarks, run, every figure a ratio
#                    (OLD=<git revision>: the same beside that revision's driver)
#   make soak        run the status program on the emulated panel for SOAK_CYCLES
#                    cycles (default 100000) with failing readings mixed in
#   make lint        clang-tidy and cppcheck over the whole tree
#   make fuzz        build the libFuzzer targets (clang) and run each on its corpus
#                    for FUZZ_SECONDS (default 60); FUZZ_TARGETS picks some
# In CI (CI=true) warnings are errors.
PRESET ?= $(if $(CI),ci,default)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CROSS ?= arm64 armhf

.PHONY: all build run test sanitize install test-cross packages format format-check deps \
	deps-cross clean packages-native test-debian deps-debian bench fuzz soak lint

all: build

# Configures a preset, quietly but for CMake's warnings and the GPIO backend
# it chose (on standard error, so that `make run | ...` sees only the program).
define configure
	@mkdir -p build
	@cmake --preset $(1) >build/configure-$(1).log
	@sed -n 's/^-- \(GPIO backend: .*\)/\1/p' build/configure-$(1).log >&2
endef

deps:
	@tools/deps.sh

build: deps
	$(call configure,$(PRESET))
	@cmake --build --preset $(PRESET) -j $(JOBS)

# The build's lines go to standard error: standard output is the program's
# alone, so `make run | head -3` shows its banner.
run: deps
	$(call configure,$(PRESET))
	@cmake --build --preset $(PRESET) -j $(JOBS) --target pcd8544_rpi >&2
	@build/$(PRESET)/app/pcd8544_rpi

test: build
	@ctest --preset $(PRESET)

sanitize:
	@$(MAKE) --no-print-directory test PRESET=sanitize

install: build
	@cmake --install build/$(PRESET) $(if $(PREFIX),--prefix $(PREFIX))

deps-cross:
	@tools/deps.sh --cross

test-cross: deps-cross
	@set -e; for arch in $(CROSS); do \
	  echo "== cross-$$arch"; \
	  cmake --preset cross-$$arch >/dev/null; \
	  cmake --build --preset cross-$$arch -j $(JOBS); \
	  ctest --preset cross-$$arch; \
	done

# The packages for the build machine's own architecture (amd64 here).
packages-native: deps
	@cmake --preset package >/dev/null
	@cmake --build --preset package -j $(JOBS)
	@cd build/package && cpack -G DEB -B ../packages >/dev/null
	@rm -rf build/packages/_CPack_Packages

packages: deps-cross packages-native
	@set -e; for arch in $(CROSS); do \
	  cmake --preset cross-$$arch >/dev/null; \
	  cmake --build --preset cross-$$arch -j $(JOBS); \
	  (cd build/cross-$$arch && cpack -G DEB -B ../packages >/dev/null); \
	done; \
	rm -rf build/packages/_CPack_Packages; \
	for deb in build/packages/*.deb; do \
	  echo "$$deb: $$(dpkg-deb -f $$deb Architecture) ($$(dpkg-deb -f $$deb Depends))"; \
	done; \
	tests/packaging/hardening_test.sh build/packages/pcd8544-rpi_*.deb build/packages/libpcd8544-dev_*.deb

deps-debian:
	@tools/deps.sh --debian

# Boots Debian 12 under qemu with the kernel's GPIO simulator, installs this
# machine's program package and checks the service, the kernel's trace of its
# pin writes, an upgrade while the service runs, a reboot with the chip made
# late, removal and purge (tests/system/debian/run.sh). Caches in
# build/test-debian.
test-debian: deps-debian packages-native
	$(call configure,$(PRESET))
	@cmake --build --preset $(PRESET) -j $(JOBS) --target debian_trace_check
	@JOBS=$(JOBS) tests/system/debian/run.sh $(CURDIR) $(CURDIR)/build/test-debian $(CURDIR)/build/packages \
	  $(CURDIR)/build/$(PRESET)/tests/system/debian/debian_trace_check

bench: deps
	$(call configure,release)
	@cmake --build --preset release -j $(JOBS)
	@set -e; if [ -n "$(OLD)" ]; then \
	  mkdir -p build/bench-old; \
	  git show $(OLD):driver/PCD8544.cpp >build/bench-old/PCD8544.cpp; \
	  cmake --preset release -B build/bench-old \
	    -DPCD8544_BENCH_DRIVER_SOURCE=$(CURDIR)/build/bench-old/PCD8544.cpp >/dev/null; \
	  cmake --build build/bench-old -j $(JOBS) --target bench_counts bench_primitives \
	    $(foreach p,0 16 32 48,bench_frame_pad$(p)); \
	fi
	@/usr/bin/python3 tools/perf-ratios.py build/release $(if $(OLD),build/bench-old)

SOAK_CYCLES ?= 100000
soak: deps
	$(call configure,$(PRESET))
	@cmake --build --preset $(PRESET) -j $(JOBS) --target pcd8544_rpi_soak
	@tests/soak/run_soak.sh build/$(PRESET)/tests/pcd8544_rpi_soak $(SOAK_CYCLES)

lint:
	@tools/deps.sh --lint
	@tools/deps.sh --fuzz
	@tools/lint.sh $(JOBS)

# Fuzzing: new inputs and crash artifacts stay in build/fuzz/fuzz/work/.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz:
	@tools/deps.sh --fuzz
	$(call configure,fuzz)
	@cmake --build --preset fuzz -j $(JOBS) --target fuzzers
	@fuzz/run.sh build/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build

# make test-pi: the program, cross-built for arm64 with the gpiod backend, on
# an emulated Raspberry Pi 3 (qemu, Debian's arm64 kernel), proved from the
# kernel's trace of every line write; see docs/hardware.md. GPIOD=2 builds
# and runs it against Debian 13's libgpiod 2 instead, GPIOD="1 2" both.
GPIOD ?= 1
.PHONY: test-pi
test-pi: deps
	@set -e; for v in $(GPIOD); do PRESET=$(PRESET) JOBS=$(JOBS) tests/system/pi/test-pi.sh $$v; done
