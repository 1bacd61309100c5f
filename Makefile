# Thin front over the CMake presets.
#   make run         build and run the status program (emulated panel without GPIO hardware)
#   make test        build and run every test (the skipped ones with their reasons)
#   make install     install the build (PREFIX=/usr/local by default; DESTDIR is honoured)
#   make test-cross  cross-build for arm64 and armhf and run every test under qemu-user
#   make packages    Debian packages for arm64, armhf and this machine, in build/packages
#                    (dpkg-buildpackage, lintian; make packages-native: this machine's)
#   make piuparts    install, purge and upgrade of this machine's packages in a
#                    clean Debian 12 chroot (caches in build/piuparts)
#   make test-debian this machine's packages installed and run on a Debian 12 system under qemu
#   make test-pi     the program on emulated Raspberry Pis (BOARDS="zero 3b 4b", GPIOD="1 2"),
#                    and test-pi-spi: its SPI build (SPI_BOARDS="3b zero")
#   make test-drm    the kernel driver (kernel/) on an emulated Raspberry Pi 3, proved from
#                    qemu's register log (tests/system/drm/test-drm.sh)
#   make bench-pi    what a frame costs there, in guest instructions (COST_BOARDS="zero 3b")
#   make bench       release build of the benchmarks, run, every figure a ratio
#                    (OLD=<git revision>: the same beside that revision's driver)
#   make soak        run the status program on the emulated panel for SOAK_CYCLES
#                    cycles (default 100000) with failing readings mixed in
#   make lint        shellcheck, clang-tidy and cppcheck over the whole tree
#   make fuzz        build the libFuzzer targets (clang) and run them at once, each on its corpus
#                    for FUZZ_SECONDS (default 60); FUZZ_TARGETS picks some
# In CI (CI=true) warnings are errors.
PRESET ?= $(if $(CI),ci,default)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CROSS ?= arm64 armhf

.PHONY: all build run test sanitize install test-cross packages format format-check deps \
	deps-cross clean packages-native test-debian deps-debian bench fuzz soak lint bench-pi \
	deps-packages piuparts deps-piuparts deps-run

# CMake's build runs make again below this one: no "Entering directory" lines.
MAKEFLAGS += --no-print-directory

all: build

# One CMake run at a time in a build tree (CI runs steps side by side that
# share one): $(call locked,PRESET) COMMAND holds the tree's lock for it.
locked = flock build/.$(1).lock
# Configures a preset, quietly but for CMake's warnings and the GPIO backend
# it chose (on standard error, so that `make run | ...` sees only the program).
define configure
	@mkdir -p build
	@$(call locked,$(1)) cmake --preset $(1) >build/configure-$(1).log
	@sed -n 's/^-- \(GPIO backend: .*\)/\1/p' build/configure-$(1).log >&2
endef

deps:
	@tools/deps.sh

# make run needs only the program's own packages; the test suites, the
# benchmarks and the Python module are configured where theirs are found.
deps-run:
	@tools/deps.sh --run

build: deps
	$(call configure,$(PRESET))
	@$(call locked,$(PRESET)) cmake --build --preset $(PRESET) -j $(JOBS)

# The build's lines go to standard error: standard output is the program's
# alone, so `make run | head -3` shows its banner. Ctrl-C is the way out: the
# shell waits for the program and ends well, so make reports no interrupted
# recipe. The shell outlives make's own handling of the same SIGINT by a
# moment: make's handler waits for its child, and a child already gone by
# then makes it say "wait: No child processes".
run: deps-run
	$(call configure,$(PRESET))
	@$(call locked,$(PRESET)) cmake --build --preset $(PRESET) -j $(JOBS) --target pcd8544_rpi >&2
	@trap 'sleep 0.2; exit 0' INT; build/$(PRESET)/app/pcd8544_rpi

# ctest names the tests it skipped; tools/ctest-skips.py adds why, from the
# run's JUnit record.
define ctest_run
	@status=0; ctest --preset $(1) --output-junit $(CURDIR)/build/$(1)/ctest-junit.xml || status=$$?; \
	/usr/bin/python3 tools/ctest-skips.py build/$(1)/ctest-junit.xml; exit $$status
endef

test: build
	$(call ctest_run,$(PRESET))

sanitize:
	@$(MAKE) test PRESET=sanitize

install: build
	@cmake --install build/$(PRESET) $(if $(PREFIX),--prefix $(PREFIX))

deps-cross:
	@tools/deps.sh --cross

test-cross: deps-cross
	@set -e; mkdir -p build; for arch in $(CROSS); do \
	  echo "== cross-$$arch"; \
	  $(call locked,cross-$$arch) cmake --preset cross-$$arch >/dev/null; \
	  $(call locked,cross-$$arch) cmake --build --preset cross-$$arch -j $(JOBS); \
	  status=0; ctest --preset cross-$$arch --output-junit $(CURDIR)/build/cross-$$arch/ctest-junit.xml || status=$$?; \
	  /usr/bin/python3 tools/ctest-skips.py build/cross-$$arch/ctest-junit.xml; [ $$status -eq 0 ]; \
	done

# The Debian packages, built by dpkg-buildpackage from debian/ in a copy of
# the tree (build/debian/ARCH, tools/debian-build.sh), checked by lintian and
# collected in build/packages; cross builds with the profiles cross and
# nocheck. packages-native: the build machine's architecture (amd64 here).
NATIVE_ARCH := $(shell dpkg --print-architecture 2>/dev/null)
define debian_package
	@JOBS=$(JOBS) tools/debian-build.sh $(1) build/packages
	@status=0; lintian --fail-on error,warning build/debian/$(1)/*.changes \
	  >build/debian/$(1).lintian 2>&1 || status=$$?; \
	grep -v '^running with root privileges' build/debian/$(1).lintian || true; \
	[ $$status -eq 0 ] || { echo "lintian: errors or warnings in the $(1) packages" >&2; exit 1; }
endef

deps-packages:
	@tools/deps.sh --packages $(NATIVE_ARCH)

packages-native: deps-packages
	$(call debian_package,$(NATIVE_ARCH))

# Every architecture's packaging tools and build dependencies checked at once
# (for a user: one command line that installs all of them).
packages:
	@tools/deps.sh --packages $(NATIVE_ARCH) $(CROSS)
	$(call debian_package,$(NATIVE_ARCH))
	@set -e; for arch in $(CROSS); do \
	  $(MAKE) packages-arch ARCH=$$arch; \
	done; \
	for deb in build/packages/*.deb; do \
	  echo "$$deb: $$(dpkg-deb -f $$deb Architecture) ($$(dpkg-deb -f $$deb Depends))"; \
	done; \
	tests/packaging/hardening_test.sh build/packages/pcd8544-rpi_*.deb build/packages/libpcd8544-dev_*.deb

.PHONY: packages-arch
packages-arch:
	$(call debian_package,$(ARCH))

deps-piuparts:
	@tools/deps.sh --piuparts

# piuparts over this machine's program and library packages: install and
# purge, and an upgrade from the same source built as the previous version.
piuparts: deps-piuparts packages-native
	@JOBS=$(JOBS) tools/piuparts.sh build/piuparts \
	  build/packages/pcd8544-rpi_*_$(NATIVE_ARCH).deb build/packages/libpcd8544-dev_*_$(NATIVE_ARCH).deb

deps-debian:
	@tools/deps.sh --debian

# Boots Debian 12 under qemu with the kernel's GPIO simulator, installs this
# machine's program package and checks the service, the kernel's trace of its
# pin writes, an upgrade while the service runs, a reboot with the chip made
# late, removal and purge, then the SPI build's package and service over
# spidev (tests/system/debian/run.sh, spi/). Caches in
# build/test-debian.
test-debian: deps-debian packages-native
	$(call configure,$(PRESET))
	@$(call locked,$(PRESET)) cmake --build --preset $(PRESET) -j $(JOBS) --target debian_trace_check debian_spi_check
	@JOBS=$(JOBS) tests/system/debian/run.sh $(CURDIR) $(CURDIR)/build/test-debian $(CURDIR)/build/packages \
	  $(CURDIR)/build/$(PRESET)/tests/system/debian/debian_trace_check

bench: deps
	$(call configure,release)
	@$(call locked,release) cmake --build --preset release -j $(JOBS)
	@set -e; if [ -n "$(OLD)" ]; then \
	  rm -rf build/bench-old/driver; mkdir -p build/bench-old; \
	  git archive $(OLD) driver | tar -x -C build/bench-old; \
	  cmake --preset release -B build/bench-old \
	    -DPCD8544_BENCH_DRIVER_DIR=$(CURDIR)/build/bench-old/driver >/dev/null; \
	  cmake --build build/bench-old -j $(JOBS) --target bench_counts bench_primitives \
	    $(foreach p,0 16 32 48,bench_frame_pad$(p)); \
	fi
	@/usr/bin/python3 tools/perf-ratios.py build/release $(if $(OLD),build/bench-old)

SOAK_CYCLES ?= 100000
soak: deps
	$(call configure,$(PRESET))
	@$(call locked,$(PRESET)) cmake --build --preset $(PRESET) -j $(JOBS) --target pcd8544_rpi_soak
	@tests/soak/run_soak.sh build/$(PRESET)/tests/pcd8544_rpi_soak $(SOAK_CYCLES)

lint:
	@tools/deps.sh --lint
	@tools/deps.sh --fuzz
	@tools/lint.sh $(JOBS)

# Fuzzing: new inputs and crash artifacts stay in build/fuzz/fuzz/work/.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
# (fuzz-build: the targets built, not run.)
.PHONY: fuzz-build
fuzz-build:
	@tools/deps.sh --fuzz
	$(call configure,fuzz)
	@$(call locked,fuzz) cmake --build --preset fuzz -j $(JOBS) --target fuzzers
fuzz: fuzz-build
	@JOBS=$(JOBS) fuzz/run.sh build/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

format:
	@tools/deps.sh --dev
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	@tools/deps.sh --dev
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build

# make test-pi: the program, cross-built with the gpiod backend, on emulated
# Raspberry Pis (qemu, Debian's own kernels): BOARDS picks them from zero
# (ARMv6, armel), 3b and 4b (arm64); each is proved from the kernel's trace of
# every line write and from qemu's log of the GPIO block's registers; see
# docs/hardware.md. GPIOD=2 builds and runs the arm64 boards against Debian
# 13's libgpiod 2 instead, GPIOD="1 2" both (the Zero runs Debian 12's
# libgpiod 1.6 once either way).
BOARDS ?= zero 3b 4b
GPIOD ?= 1
PI_SPI ?= 1
SPI_BOARDS ?= 3b zero
PI_CONFIGS = $(foreach b,$(BOARDS),$(if $(filter zero,$(b)),zero:1,$(foreach v,$(GPIOD),$(b):$(v))))
.PHONY: test-pi
# The boards are built one after another, then booted side by side, at most
# JOBS at once (tests/system/pi/boards.sh); with the SPI boards unless PI_SPI=0.
test-pi: deps $(if $(filter 1,$(PI_SPI)),deps-pi-spi)
	@PRESET=$(PRESET) JOBS=$(JOBS) tests/system/pi/boards.sh $(PI_CONFIGS) \
	  $(if $(filter 1,$(PI_SPI)),$(foreach b,$(SPI_BOARDS),spi:$(b)))

# make bench-pi: what a frame and a status cycle cost on the emulated Pi Zero
# and Pi 3 (COST_BOARDS), in guest instructions under qemu's -icount, as
# ratios (bench/pi/cost.cpp; docs/performance.md). The test-pi checks run too.
COST_BOARDS ?= zero 3b
.PHONY: bench-pi
bench-pi: deps
	@set -e; for b in $(COST_BOARDS); do \
	  PRESET=$(PRESET) JOBS=$(JOBS) tests/system/pi/test-pi.sh --board $$b --cost 1; done

# make test-pi-spi: the program built for the SPI link on an emulated
# Raspberry Pi 3 and Pi Zero under Debian 13's qemu 10 (the kernel's
# spi-bcm2835 and spidev), proved from qemu's log of every register write,
# and the cost of each link on the Pi 3 in the same boot
# (tests/system/pi/spi/test-pi-spi.sh). SPI_BOARDS picks the boards; make
# test-pi runs them too, beside its own, unless PI_SPI=0.
.PHONY: test-pi-spi deps-pi-spi
deps-pi-spi:
	@tools/deps.sh --pi-spi
test-pi-spi: deps deps-pi-spi
	@PRESET=$(PRESET) JOBS=$(JOBS) tests/system/pi/boards.sh $(foreach b,$(SPI_BOARDS),spi:$(b))

# make test-drm: the kernel's DRM driver (kernel/) built against Debian 12's
# arm64 kernel headers (and Debian 13's), loaded on an emulated Raspberry
# Pi 3 under qemu 10 with the panel under SPI0, proved from qemu's log of
# every register write: the console, /dev/fb0, partial updates, the clock,
# the unload, the broken device trees (tests/system/drm/test-drm.sh).
.PHONY: test-drm
test-drm: deps
	@tools/deps.sh --drm
	@PRESET=$(PRESET) JOBS=$(JOBS) tests/system/drm/test-drm.sh
