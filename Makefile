# The two commands of the README, plus `make bench` and `make fuzz`. Each installs what is missing
# first.
SHELL := /bin/bash
.DEFAULT_GOAL := help

export CCACHE_DIR ?= $(HOME)/.cache/ccache
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE ?= 5G
# Paths in the cache relative to the checkout, so a fresh clone elsewhere reuses what was built.
export CCACHE_BASEDIR ?= $(CURDIR)

.PHONY: help deps build release demo test bench fuzz clean

help:
	@echo "make demo   install what is missing, build, open the client"
	@echo "make test   install what is missing, build, run every test headless"
	@echo "make bench  install what is missing, build optimised, run the benchmarks"
	@echo "make fuzz   install what is missing, build the fuzz targets (clang), run each of them"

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

bench: release
	@bash bench/run.sh build/release

fuzz:
	@bash scripts/install-deps.sh --fuzz
	@bash scripts/fuzz.sh

clean:
	@rm -rf build
