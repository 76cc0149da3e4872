# The two commands of the README, `make run` and `make test`, each do their
# own set-up on a fresh machine. Plain `make` builds.
MAKEFLAGS  += --no-print-directory
BUILD      := build
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
JOBS       := $(shell nproc 2>/dev/null || echo 2)
SAMPLE     := $(BUILD)/stage/sample/sample.djvu

PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all deps reader-deps reader reader-build build run install uninstall test test-asan test-fuzz bench test-arm test-gp2x clean

all: reader

deps:
	@scripts/install-deps

# Only what the reader needs: the compiler, CMake, pkg-config, SDL and
# DjVuLibre (found by pkg-config, or installed with apt-get), and only the
# reader's targets: the reader, its tools, its pictures and the sample. A
# first configuration leaves the tests out, which need more; `make test`
# takes them in.
reader-deps:
	@scripts/install-deps reader

reader: reader-deps
	@$(MAKE) reader-build

reader-build:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target reader

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The viewer reports only to its log; on a desktop, say why it ended early,
# and end with status 1 then, as the launcher does.
SHOW_FAILURE = status=$$?; if grep -E '$(shell cat platform/desktop/failure-lines)' log.txt >&2; then exit 1; fi; exit $$status
# Without a display SDL would draw in the terminal (the launcher says the same).
NO_DISPLAY = if [ -z "$${SDL_VIDEODRIVER-}" ] && [ -z "$${DISPLAY-}" ]; then echo 'Could not open a window: no display' >&2; exit 1; fi

run: reader
ifeq ($(strip $(DOC)),)
	@test -f $(SAMPLE) || { echo "No sample document has been built: say make run DOC=path/to/book.djvu"; exit 1; }
	@$(NO_DISPLAY)
	@cd $(BUILD)/stage && ./djvu320 "$$(pwd)/sample/sample.djvu"; $(SHOW_FAILURE)
else
	@test -f "$(DOC)" || { echo "No such document: $(DOC)"; exit 1; }
	@$(NO_DISPLAY)
	@doc="$$(realpath -- "$(DOC)")" && cd $(BUILD)/stage && ./djvu320 "$$doc"; $(SHOW_FAILURE)
endif

# The reader, its launcher, desktop entry, icon and man page under PREFIX
# (scripts/install-reader says what goes where; DEBUG_FILES=1 adds the
# programs' debugging information). Root installing from a checkout of
# another user's (sudo make install) builds as that user, so that the
# build folder stays theirs; only the packages and the install are root's.
install:
	@owner=$$(stat -c %u .); group=$$(stat -c %g .); \
	if [ "$$(id -u)" = 0 ] && [ "$$owner" != 0 ]; then \
		if [ -e $(BUILD) ] && [ "$$(stat -c %u $(BUILD))" != "$$owner" ]; then \
			echo "$(BUILD)/ is not the checkout owner's: remove it, run make first, then make install" >&2; exit 1; fi; \
		command -v setpriv >/dev/null || { echo "As root, run make first (as yourself), then make install" >&2; exit 1; }; \
		scripts/install-deps reader && \
		setpriv --reuid="$$owner" --regid="$$group" --clear-groups -- $(MAKE) reader-build; \
	else \
		$(MAKE) reader; \
	fi
	@DEBUG_FILES='$(DEBUG_FILES)' scripts/install-reader install $(BUILD)/stage "$(PREFIX)" "$(DESTDIR)"

uninstall:
	@scripts/install-reader uninstall $(BUILD)/stage "$(PREFIX)" "$(DESTDIR)"

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory test-fuzz

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DDJVU320_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

# The whole suite built for the device's ARM, optimised as the device build
# is, and run under qemu-arm.
ARM_BUILD     := build-arm
ARM_SYSROOT   := $(ARM_BUILD)/sysroot
ARM_CONFIGURE := --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake -DARM_SYSROOT=$(abspath $(ARM_SYSROOT))

test-arm:
	@scripts/install-deps arm
	@scripts/make-arm-sysroot $(ARM_SYSROOT)
	@cmake -S . -B $(ARM_BUILD) $(ARM_CONFIGURE) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(ARM_BUILD) -j $(JOBS)
	@cd $(ARM_BUILD) && SDL_VIDEODRIVER=dummy ctest --output-on-failure -j $(JOBS)

# Everything built for the GP2X itself (ARMv4T, Linux 2.4, static; DjVuLibre
# and SDL from Debian's source, fetched once into build-gp2x/src): the stage
# for the SD card, beside it the device test build of the reader, and the
# system layer's own check. Every program is checked instruction by
# instruction; then, under qemu-arm as an ARMv4T, the system layer's check,
# and from test programs built for this machine (build-gp2x-tests) the tools'
# black-box suite on the device's tools and the reader's device session on
# the device test build; then the tools' output is compared with the host's
# tools on the documents in DOCS.
GP2X_BUILD       := build-gp2x
GP2X_TESTS_BUILD := build-gp2x-tests
GP2X_STAGE       := $(GP2X_BUILD)/stage
GP2X_TOOLS       := $(GP2X_STAGE)/.tools

test-gp2x: deps
	@scripts/install-deps gp2x
	@# CMake keeps a folder's first compiler: an older armel build-gp2x goes.
	@if [ -f $(GP2X_BUILD)/CMakeCache.txt ] && ! grep -q 'cmake/gp2x.cmake' $(GP2X_BUILD)/CMakeCache.txt; then \
		rm -rf $(GP2X_BUILD); fi
	@cmake -S . -B $(GP2X_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/gp2x.cmake -DCMAKE_BUILD_TYPE=Release \
		-DGP2X_TEST_MENU_DIR=$(abspath $(GP2X_TESTS_BUILD))/tests/menu >/dev/null
	@cmake --build $(GP2X_BUILD) -j $(JOBS)
	@scripts/gp2x-binary-check $(GP2X_STAGE)/djvu320 $(GP2X_STAGE)/shelf $(GP2X_TOOLS)/djvudump $(GP2X_TOOLS)/ddjvu \
		$(GP2X_BUILD)/device-test-stage/djvu320 $(GP2X_BUILD)/device-test-stage/shelf \
		$(GP2X_BUILD)/device-test-stage/.tools/djvudump $(GP2X_BUILD)/device-test-stage/.tools/ddjvu \
		$(GP2X_BUILD)/check/gp2x_system_check
	@cd $(GP2X_BUILD) && ctest --output-on-failure
	@cmake -S . -B $(GP2X_TESTS_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEVICE_TOOLS=$(abspath $(GP2X_BUILD))/device-test-stage/.tools \
		-DGP2X_DEVICE_TEST_STAGE=$(abspath $(GP2X_BUILD))/emulated/stage >/dev/null
	@cmake --build $(GP2X_TESTS_BUILD) -j $(JOBS) --target tool_blackbox_tests gp2x_system_tests device_session_tests
	@cd $(GP2X_TESTS_BUILD) && ctest -L 'tool_blackbox|gp2x_system|gp2x_device' --output-on-failure -j $(JOBS)
	@scripts/compare-device-tools $(GP2X_TESTS_BUILD)/stage/.tools $(GP2X_TOOLS)

# Each libFuzzer target for a bounded time; a crash, leak or undefined
# behaviour fails.
test-fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDJVU320_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@$(BUILD)/bench/bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(ARM_BUILD) $(GP2X_BUILD) $(GP2X_TESTS_BUILD)
