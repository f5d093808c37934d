# The two commands a newcomer needs: `make run` and `make test`.
# Both install whatever Debian packages are missing first.

JOBS ?= $(shell nproc)
TEST_DIR := build/test
TSAN_DIR := build/tsan
RELEASE_DIR := build/release
APP := $(RELEASE_DIR)/Quillary/quillary

.PHONY: run install-desktop test bench deps assets build-test build-tsan build-release clean

deps:
	@scripts/install-deps.sh

# The pinned, checksummed model and tokenizer files the tests and benchmarks read.
assets: deps
	@scripts/fetch-assets.sh

build-test: assets
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLARY_SANITIZE=ON -DQUILLARY_TESTS=ON >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)

# ThreadSanitizer cannot share a build with AddressSanitizer; its build has
# only the threads, queue and database suites (tests/CMakeLists.txt).
build-tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLARY_SANITIZE_THREAD=ON -DQUILLARY_TESTS=ON >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target ThreadSanitizerTests

build-release: assets
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLARY_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)

test: build-test build-tsan
	@cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 300
	@cd $(TSAN_DIR) && TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$(CURDIR)/tests/ThreadSanitizer.supp" \
		ctest --output-on-failure -j $(JOBS) --timeout 300

# The model-runtime benchmarks at full Whisper, Qwen3 and Parakeet sizes, each
# against references measured in the same run (THREADS threads, 8 unless given).
BENCH_DIR := build/bench
THREADS ?= 8
# Each benchmark's output is also kept, so that the run can end with every
# engine's figure for an hour of audio.
BENCH_LOG := $(BENCH_DIR)/bench.log
run_bench = bash -o pipefail -c '$(BENCH_DIR)/bench/$(1) --threads $(THREADS) | tee -a $(BENCH_LOG)'
bench: assets
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLARY_TESTS=OFF -DQUILLARY_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target WhisperBench WhisperTranscribeBench Qwen3StepBench Qwen3ASRBench \
		ParakeetEncoderBench
	@rm -f $(BENCH_LOG)
	@$(call run_bench,WhisperBench)
	@$(call run_bench,WhisperTranscribeBench)
	@$(call run_bench,Qwen3StepBench)
	@$(call run_bench,Qwen3ASRBench)
	@$(call run_bench,ParakeetEncoderBench)
	@echo; grep -h -- "an hour of audio: " $(BENCH_LOG)

# The desktop entry (links of the quillary scheme, the application menu)
# points at this checkout's release build.
XDG_DATA_HOME ?= $(HOME)/.local/share
APPLICATIONS_DIR := $(XDG_DATA_HOME)/applications
ICONS_DIR := $(XDG_DATA_HOME)/icons/hicolor/scalable/apps

install-desktop: build-release
	@mkdir -p $(APPLICATIONS_DIR) $(ICONS_DIR)
	@cp QuillaryUI/Resources/Brand/AppLogo.svg $(ICONS_DIR)/quillary.svg
	@sed -e 's|@QUILLARY_EXEC@|$(CURDIR)/$(APP)|' -e 's|@QUILLARY_ICON@|quillary|' \
		Quillary/Resources/quillary.desktop.in > $(APPLICATIONS_DIR)/quillary.desktop
	@-update-desktop-database -q $(APPLICATIONS_DIR) 2>/dev/null
	@-xdg-mime default quillary.desktop x-scheme-handler/quillary 2>/dev/null

run: install-desktop
	@exec $(APP)

clean:
	rm -rf build
