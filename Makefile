# The two commands of the README, plus `make bench` and `make fuzz`. Each installs what is missing
# first.
SHELL := /bin/bash
.DEFAULT_GOAL := help

export CCACHE_DIR ?= $(HOME)/.cache/ccache
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE ?= 5G
# Paths in the cache relative to the checkout, so a fresh clone elsewhere reuses what was built.
# Builds with debug information would still miss there, as ccache hashes the build folder's
# absolute path into them unless told not to (the objects then name the first clone's folder).
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1

.PHONY: help deps build release demo test test-asan bench soak fuzz clean

help:
	@echo "make demo   install what is missing, build, open the client"
	@echo "make test   install what is missing, build, run every test headless"
	@echo "make bench  install what is missing, build optimised, run the benchmarks"
	@echo "make soak   install what is missing, build optimised, 30 minutes signed in under load"
	@echo "make fuzz   install what is missing, build the fuzz targets (clang), run each of them"
	@echo "make test-asan  every test again, built with AddressSanitizer and UBSan"

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev

release: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release

demo: release
	@bash scripts/demo.sh build/release

test: build
	@bash scripts/run-tests.sh build/dev

# Any sanitizer report ends the process that made it with an error, so its test fails.
test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	  bash scripts/run-tests.sh build/asan

bench: release
	@bash bench/run.sh build/release

# Not part of `make test`: half an hour (ORV_SOAK_MINUTES) of the client signed in to the local
# server while events arrive; fails when memory or open descriptors grow.
soak: release
	@bash scripts/soak.sh build/release

fuzz:
	@bash scripts/install-deps.sh --fuzz
	@bash scripts/fuzz.sh

clean:
	@rm -rf build
