# Quality jobs: the sanitizer build, the fuzz targets, formatting and lint.
#   check-sanitize  every test again, built with ASan and UBSan (build-asan)
#   check-fuzz      a short pass of each fuzz target over its seed corpus
#   fuzz            each fuzz target for FUZZ_SECONDS over a corpus it grows
#   format          rewrites our sources with clang-format
#   format-check    fails when a source differs from clang-format's layout
#   lint            clang-tidy and cppcheck over our sources, no findings allowed
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= 20000
FUZZ_TARGETS := findtext_fuzz scanfile_fuzz
# Written by the build from fuzz/seeds.cpp.
FUZZ_CORPUS = $(FUZZ_BUILD)/fuzz_corpus

# Any sanitizer report fails the run: the first one ends the process with an
# error, and reports from programs the tests start (whose output a test may
# not show) are written to files that must stay empty. LeakSanitizer works
# here (it needs ptrace-like access, which some sandboxes refuse: set
# SANITIZE_LEAKS=0 there).
SANITIZE_LEAKS ?= 1
SANITIZER_LOGS = $(abspath $(ASAN_BUILD))/sanitizer-reports
SANITIZER_ENV = \
	ASAN_OPTIONS=halt_on_error=1:detect_leaks=$(SANITIZE_LEAKS):strict_string_checks=1:log_path=$(SANITIZER_LOGS)/asan \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$(SANITIZER_LOGS)/ubsan

# Our own sources (the build folders and the DOS assembly excluded).
OUR_SOURCES = $(shell find core patch fileservices platform tools tests fuzz \
	\( -name '*.cpp' -o -name '*.h' \) -type f 2>/dev/null | sort)
# What clang-tidy checks: the host-compiled sources (the DOS platform is
# built only as 16-bit code, which clang does not take).
TIDY_SOURCES = $(filter-out platform/dos/% platform/web/% platform/windows/% tests/windows/% \
	tests/dos/programs/crittest.cpp,$(filter %.cpp,$(OUR_SOURCES)))
# The Windows platform and its tests, with the compile commands of the
# Windows build tree ($(BUILD)/windows), as clang takes them for mingw-w64's
# target: mingw-w64's own C headers, and its libstdc++'s, which clang does not
# find by itself (their folder is named after the posix thread model).
WINDOWS_TIDY_SOURCES = $(filter platform/windows/% tests/windows/%,$(filter %.cpp,$(OUR_SOURCES)))
# cppcheck takes the Windows program (with the core and what the hosts share)
# as a program of its own: its FileIdentity is not Linux's.
WINDOWS_CPPCHECK_SOURCES = $(WINDOWS_TIDY_SOURCES) $(filter core/% patch/% fileservices/% platform/host/%,$(filter %.cpp,$(OUR_SOURCES)))
MINGW_CXX_INCLUDE = $(firstword $(wildcard /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++))
WINDOWS_TIDY_OPTIONS = -extra-arg-before=--target=x86_64-w64-mingw32 -extra-arg=-isystem$(MINGW_CXX_INCLUDE) \
	-extra-arg=-isystem$(MINGW_CXX_INCLUDE)/x86_64-w64-mingw32 -extra-arg=-isystem$(MINGW_CXX_INCLUDE)/backward
# The web platform, which em++ compiles in a tree of its own whose compiles
# the compile commands do not hold: checked with the options em++ gives
# clang for WebAssembly (emscripten's own headers), where em++ is installed.
WEB_TIDY_SOURCES = $(filter platform/web/%,$(filter %.cpp,$(OUR_SOURCES)))
EMXX = $(shell command -v em++ 2>/dev/null)
EM_SYSROOT = $(dir $(realpath $(EMXX)))cache/sysroot
WEB_TIDY_OPTIONS = -std=c++17 --target=wasm32-unknown-emscripten -D__EMSCRIPTEN__ -fno-exceptions -fno-rtti -I. \
	-nostdinc -isystem $(EM_SYSROOT)/include/compat -isystem $(shell clang -print-resource-dir 2>/dev/null)/include \
	-isystem $(EM_SYSROOT)/include

.PHONY: check-sanitize check-fuzz fuzz fuzz-build format format-check lint

check-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DBRENNICK_SANITIZE=ON -DBRENNICK_DOS=OFF -DBRENNICK_WEB=OFF -DBRENNICK_WINDOWS=OFF >/dev/null
	+cmake --build $(ASAN_BUILD) $(BUILD_JOBS)
	rm -rf $(SANITIZER_LOGS) && mkdir -p $(SANITIZER_LOGS)
	@status=0; (cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)) || status=$$?; \
	if [ -n "$$(ls -A $(SANITIZER_LOGS))" ]; then \
		echo "Sanitizer reports:"; cat $(SANITIZER_LOGS)/*; status=1; \
	fi; exit $$status

fuzz-build: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DBRENNICK_FUZZ=ON -DBRENNICK_DOS=OFF -DBRENNICK_WEB=OFF -DBRENNICK_WINDOWS=OFF -DBRENNICK_TESTS=OFF >/dev/null
	+cmake --build $(FUZZ_BUILD) $(BUILD_JOBS) --target $(FUZZ_TARGETS) fuzz_seeds

# A fixed number of runs and a fixed seed: the same work on every machine,
# however fast. A difference stops the pass and leaves the input that showed
# it in $(FUZZ_BUILD)/artifacts/.
check-fuzz: fuzz-build
	mkdir -p $(FUZZ_BUILD)/artifacts
	@for t in $(FUZZ_TARGETS); do \
		echo "$$t: $(FUZZ_RUNS) runs over $(FUZZ_CORPUS)/$$t"; \
		rm -rf $(FUZZ_BUILD)/corpus-check/$$t && mkdir -p $(FUZZ_BUILD)/corpus-check/$$t; \
		$(FUZZ_BUILD)/$$t -seed=1 -runs=$(FUZZ_RUNS) -print_final_stats=1 \
			-artifact_prefix=$(abspath $(FUZZ_BUILD))/artifacts/$$t- \
			$(FUZZ_BUILD)/corpus-check/$$t $(FUZZ_CORPUS)/$$t >$(FUZZ_BUILD)/$$t-check.log 2>&1 \
			|| { tail -n 60 $(FUZZ_BUILD)/$$t-check.log; echo "$$t failed"; exit 1; }; \
		grep -E '^stat::number_of_executed_units|^Done' $(FUZZ_BUILD)/$$t-check.log; \
	done

# The grown corpus stays in the build folder, apart from the seeds.
fuzz: fuzz-build
	mkdir -p $(FUZZ_BUILD)/artifacts
	@for t in $(FUZZ_TARGETS); do \
		echo "$$t: $(FUZZ_SECONDS) s"; \
		mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
		$(FUZZ_BUILD)/$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=$(abspath $(FUZZ_BUILD))/artifacts/$$t- \
			$(FUZZ_BUILD)/corpus/$$t $(FUZZ_CORPUS)/$$t || exit 1; \
	done

format: deps
	clang-format -i $(OUR_SOURCES)

format-check: deps
	clang-format --dry-run --Werror $(OUR_SOURCES)

# clang-tidy reads the compile commands that $(BUILD) exports (the build of
# make check, with the tests): the host's compiles only, since CMake leaves
# the 16-bit ones (the core again and the DOS platform, with gcc's DOS
# options) out. The fuzz targets are in them too, as the replays of their
# seeds. Its log goes to $(LINT_DIR).
# Both tools run; either one's findings fail the job.
#
# cppcheck: left out are the checks that misread this code base: system
# headers it does not parse, functions only the whole program uses, raw loops
# (the core has no standard algorithms), readdir (one thread), code after
# raise() (which returns when the signal is held), the scope of variables
# that the DOS layer's inline assembly writes (cppcheck does not read asm
# operands), in tests the tables left non-const and the checks that a
# routine left its argument alone, and in the simulation the services called
# through a template argument, whose DosError it takes for a dangling pointer.
# emscripten's macros it learns from mk/emscripten.cfg.
CPPCHECK_FLAGS ?= --enable=warning,style,performance,portability --std=c++17 --language=c++ \
	--library=posix --library=googletest \
	--suppress=missingIncludeSystem --suppress=unusedFunction --suppress=useStlAlgorithm \
	--suppress=readdirCalled --suppress=unreachableCode --suppress='variableScope:platform/dos/*' \
	--suppress='constVariable:tests/*' --suppress='knownConditionTrueFalse:tests/*' \
	--suppress='returnDanglingLifetime:tests/sim/sim.cpp' --library=mk/emscripten.cfg

LINT_DIR = $(BUILD)/lint

lint: build-with-tests
	mkdir -p $(LINT_DIR)
	@echo "clang-tidy over $(words $(TIDY_SOURCES)) + $(words $(WINDOWS_TIDY_SOURCES)) files, cppcheck over $(words $(OUR_SOURCES))"
	@failed=0; \
	run-clang-tidy -quiet -p $(BUILD) -j $(JOBS) $(addprefix $(CURDIR)/,$(TIDY_SOURCES)) \
		>$(LINT_DIR)/clang-tidy.log 2>&1 || failed=1; \
	if [ -n "$(EMXX)" ]; then \
		clang-tidy -quiet $(WEB_TIDY_SOURCES) -- $(WEB_TIDY_OPTIONS) >>$(LINT_DIR)/clang-tidy.log 2>&1 || failed=1; \
	else echo "clang-tidy: no em++ here, platform/web left out"; fi; \
	if [ -f $(BUILD)/windows/compile_commands.json ] && [ -n "$(MINGW_CXX_INCLUDE)" ]; then \
		run-clang-tidy -quiet -p $(BUILD)/windows -j $(JOBS) $(WINDOWS_TIDY_OPTIONS) \
			$(addprefix $(CURDIR)/,$(WINDOWS_TIDY_SOURCES)) >>$(LINT_DIR)/clang-tidy.log 2>&1 || failed=1; \
	else echo "clang-tidy: no Windows build tree here, platform/windows left out"; fi; \
	sed 's/\x1b\[[0-9;]*m//g' $(LINT_DIR)/clang-tidy.log | grep -E '(warning|error):' | sort -u; \
	[ $$failed = 0 ] || echo "clang-tidy: findings (full log: $(LINT_DIR)/clang-tidy.log)"; \
	cppcheck --quiet --error-exitcode=1 -I . $(CPPCHECK_FLAGS) $(filter-out $(WINDOWS_TIDY_SOURCES),$(filter %.cpp,$(OUR_SOURCES))) \
		|| { failed=1; echo "cppcheck: findings"; }; \
	cppcheck --quiet --error-exitcode=1 -I . $(CPPCHECK_FLAGS) --library=windows $(WINDOWS_CPPCHECK_SOURCES) \
		|| { failed=1; echo "cppcheck: findings (Windows)"; }; \
	exit $$failed
