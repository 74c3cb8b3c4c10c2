# Corvana: the two commands of the README.
#   make run    install what is missing, build, and open the desktop window (with no display:
#               serve the page; or run corvana-report ARGS="...")
#   make test   install what is missing, build both targets, and run every test
SHELL := /bin/bash
.DEFAULT_GOAL := run

APT_PACKAGES := g++ make cmake pkg-config googletest libgtest-dev libbenchmark-dev \
  libcli11-dev nlohmann-json3-dev libicu-dev libcairo2-dev libpango1.0-dev \
  fonts-noto-cjk emscripten clang-14 libclang-rt-14-dev chromium libboost-dev libbrotli-dev \
  libsimdjson-dev libcurl4-openssl-dev time \
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver xvfb xdotool x11-utils x11-apps xclip \
  libsodium-dev libarchive-dev minisign \
  g++-mingw-w64-x86-64-posix libgcrypt-mingw-w64-dev libz-mingw-w64-dev wine wine64 nsis osslsigncode
JOBS ?= 2
ARGS ?=
export EM_CACHE := $(CURDIR)/build/emcache
export NODE_PATH := /usr/share/nodejs

.PHONY: run test deps native wasm page windows fuzz-build fuzz bench bench-deps clean

deps:
	@missing=""; for p in $(APT_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi
	@command -v node >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq nodejs npm; }
	@if [ -f package-lock.json ] && ! npm ls --silent >/dev/null 2>&1; then npm ci --no-audit --no-fund; fi

native: deps
	cmake --preset native >/dev/null
	cmake --build --preset native -j $(JOBS)

# Debian's emscripten ships its system libraries prebuilt in its own cache and
# freezes it (FROZEN_CACHE): an empty cache of ours cannot be filled, so the
# WebAssembly build uses that one when it is there.
EM_SYSTEM_CACHE := /usr/share/emscripten/cache
wasm: deps
	@cache="$(EM_CACHE)"; [ -f "$(EM_SYSTEM_CACHE)/sysroot_install.stamp" ] && cache="$(EM_SYSTEM_CACHE)"; \
	mkdir -p "$$cache" && export EM_CACHE="$$cache" && \
	echo "emcmake cmake --preset wasm (EM_CACHE=$$cache)" && emcmake cmake --preset wasm >/dev/null && \
	cmake --build --preset wasm -j $(JOBS)

# The page (TypeScript, Preact) type-checked and built by Vite into build/page,
# with the WebAssembly module beside its script.
page: wasm
	npm run build

# The Windows program cross-built with mingw-w64 into build/windows (its
# tests run under wine): corvana-desktop.exe with the page compiled in, the
# DLLs it ships, and the installer.
windows: deps
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

fuzz-build: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

# The page is built before the programs, which compile it in. With ARGS,
# corvana-report runs with them; else the desktop window opens, or, with no
# display to open it on, serve publishes the page and prints its address.
run: deps
	$(MAKE) page
	$(MAKE) native
	@if [ -n "$(ARGS)" ]; then ./build/native/corvana-report $(ARGS); \
	elif [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then ./build/native/corvana-desktop; \
	else echo "No display to open the Corvana window on: serving the page instead."; \
	  ./build/native/corvana-report serve; fi

# The page is built before the native build, which compiles it in.
test: deps
	$(MAKE) page
	$(MAKE) fuzz-build native windows
	cd build/native && ctest --output-on-failure -j $(JOBS)
	cd build/windows && ctest --output-on-failure

fuzz: fuzz-build
	./tools/run_fuzzers.sh build/fuzz $${FUZZ_SECONDS:-300}

# The benchmarks' own dependencies (the database engine that the daily report
# is compared with) live in bench/package.json, apart from the page's.
bench-deps:
	@if ! npm ls --prefix bench --silent >/dev/null 2>&1; then npm ci --prefix bench --no-audit --no-fund; fi

# The page is built before the native build, which compiles it in: the page
# benchmarks drive corvana-report serve in Chromium.
bench: deps bench-deps
	$(MAKE) page
	$(MAKE) native
	./build/native/bench/corvana_bench --out build/bench
	./build/native/bench/corvana_serve_bench --cli build/native/corvana-report
	./build/native/bench/corvana_serve_downloads_bench --cli build/native/corvana-report
	node bench/wasm_bench.mjs --dir build/bench --wasm build/wasm
	node bench/daily_vs_duckdb.mjs --dir build/bench --native build/native --wasm build/wasm
	node bench/page_bench.mjs --dir build/bench --cli build/native/corvana-report
	node bench/opinions_bench.mjs --cli build/native/corvana-report
	node bench/desktop_startup.mjs --desktop build/native/corvana-desktop

clean:
	rm -rf build
