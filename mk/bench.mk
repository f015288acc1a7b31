# make bench: an optimised build of its own (BRENNICK_BENCH makes it a
# Release build), the inputs it generates, and one table of figures, printed
# and written to BENCHMARKS.md. Never part of check: the figures change only
# when this is run on purpose.
BENCH_BUILD ?= build-bench

.PHONY: bench

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DBRENNICK_BENCH=ON -DBRENNICK_TESTS=OFF -DBRENNICK_DOS=OFF -DBRENNICK_WEB=OFF -DBRENNICK_WINDOWS=OFF >/dev/null
	+cmake --build $(BENCH_BUILD) $(BUILD_JOBS) --target brennick make_sample nofsync
	python3 bench/bench.py --build $(BENCH_BUILD) --markdown BENCHMARKS.md
