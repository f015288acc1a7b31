# make bench: an optimised build of its own, the inputs it generates, and one
# table of figures, printed and written to BENCHMARKS.md. Never part of check.
BENCH_BUILD ?= build-bench

.PHONY: bench

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBRENNICK_TESTS=OFF -DBRENNICK_DOS=OFF >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target brennick make_sample
	$(CXX) -O2 -Wall -Wextra -Werror -shared -fPIC -o $(BENCH_BUILD)/libnofsync.so bench/nofsync.cpp
	python3 bench/bench.py --build $(BENCH_BUILD) --markdown BENCHMARKS.md
