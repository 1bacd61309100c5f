# Thin front over the CMake presets.
#   make run    build and run the status program (emulated panel without GPIO hardware)
#   make test   build and run every test
# In CI (CI=true) warnings are errors.
PRESET ?= $(if $(CI),ci,default)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test sanitize format format-check deps clean

all: build

deps:
	@tools/deps.sh

build: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS) --target pcd8544_rpi
	@build/$(PRESET)/app/pcd8544_rpi

test: build
	@ctest --preset $(PRESET)

sanitize:
	@$(MAKE) --no-print-directory test PRESET=sanitize

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
