# Entry points. Everything goes through CMake, which also picks the build
# type (CMakeLists.txt); this file only names the jobs.
BUILD ?= build
# How many jobs a build and the tests run at once: JOBS when it is given
# (make dist JOBS=4, or in the environment); else make's own -j (make -j4
# dist), whose jobserver the builds join (their recipes start with + so
# that make hands it on, and cmake --build gets no -j of its own, which
# would reset it); else every core.
JOBS_GIVEN := $(filter-out undefined,$(origin JOBS))
NPROC := $(shell nproc 2>/dev/null || echo 2)
ifeq ($(JOBS_GIVEN),)
JOBS = $(or $(patsubst -j%,%,$(filter -j%,$(MAKEFLAGS))),$(NPROC))
endif
BUILD_JOBS = $(if $(JOBS_GIVEN),-j $(JOBS),$(if $(filter --jobserver-auth=%,$(MAKEFLAGS)),,-j $(JOBS)))
# No "Entering directory" lines: the make that cmake --build starts, and the
# makes CMake's own Makefiles start, inherit this through MAKEFLAGS.
MAKEFLAGS += --no-print-directory

.PHONY: all deps deps-build build build-with-tests install demo check clean

all: build

# What building needs (a compiler, CMake, the terminal library), and what the
# tests need as well; tools/install-deps.sh says which packages those are.
# It runs once for a build folder, and again when it changes: a stamp in
# $(BUILD) records that nothing was missing (make clean, or removing the
# stamp, has it look again).
DEPS_STAMP = $(BUILD)/deps-installed
deps-build: $(DEPS_STAMP).build
deps: $(DEPS_STAMP).test
$(DEPS_STAMP).%: tools/install-deps.sh
	@sh tools/install-deps.sh $*
	@mkdir -p $(@D) && touch $@

# The program (and the tests, where GoogleTest is installed): what make demo needs.
build: deps-build
	cmake -S . -B $(BUILD) >/dev/null
	+cmake --build $(BUILD) $(BUILD_JOBS)

build-with-tests: deps
	cmake -S . -B $(BUILD) -DBRENNICK_TESTS=ON >/dev/null
	+cmake --build $(BUILD) $(BUILD_JOBS)

# The host program, its man page and its short guide under PREFIX (bin/,
# share/man/man1/, share/doc/brennick/): only the program is built for it.
# PREFIX=$HOME/.local needs no root.
PREFIX ?= /usr/local
install: deps-build
	cmake -S . -B $(BUILD) >/dev/null
	+cmake --build $(BUILD) $(BUILD_JOBS) --target brennick
	cmake --install $(BUILD) --prefix $(PREFIX)

# Patches a generated sample in build/demo/, with the terminal (or the input
# given: `printf '\r' | make demo`), then shows the bytes that changed, or
# says why none did (tools/demo.sh).
demo: build
	@sh tools/demo.sh $(BUILD)

# Every test, then the format check and the lint, every test again under
# ASan and UBSan, and a short bounded pass of each fuzz target (those live in
# mk/quality.mk); then a note when the FreeDOS tests did not run, and last
# the one line that says all passed (make stops at the first failure).
check: build-with-tests
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) format-check
	$(MAKE) lint
	$(MAKE) check-sanitize
	$(MAKE) check-fuzz
	@sh tools/freedos-note.sh $(BUILD)
	@echo "make check: all passed (the tests, the format check, the lint, the tests under the sanitizers, the fuzzers)"

clean:
	rm -rf $(BUILD)

# Further jobs (benchmark, distribution, fuzzing, lint, sanitizer build) live
# in their own files.
-include mk/*.mk
