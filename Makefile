# The two commands of the README, `make run` and `make test`, each do their
# own set-up on a fresh machine. Plain `make` builds.
BUILD      := build
ASAN_BUILD := build-asan
JOBS       := $(shell nproc 2>/dev/null || echo 2)
SAMPLE     := $(BUILD)/stage/sample/sample.djvu

.PHONY: all deps build run test test-asan bench test-arm clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
ifeq ($(strip $(DOC)),)
	@test -f $(SAMPLE) || { echo "No sample document has been built: say make run DOC=path/to/book.djvu"; exit 1; }
	@cd $(BUILD)/stage && ./djvu320 "$(abspath $(SAMPLE))"
else
	@test -f "$(DOC)" || { echo "No such document: $(DOC)"; exit 1; }
	@cd $(BUILD)/stage && ./djvu320 "$(abspath $(DOC))"
endif

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-asan

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DDJVU320_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

bench: build
	@bench/run $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
