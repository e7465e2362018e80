# Thin wrapper over CMake. `make run` builds the optimised solver and solves a bundled example;
# `make test` builds the test flavour (assertions on) and the sanitizer flavour, runs the whole
# suite in both, and runs the bounded fuzzing when clang is installed.

JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE ?= examples/sudoku-like.cnf

.PHONY: run build test test-build test-asan test-tsan test-minimal fuzz bench clean

build:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBRIVANE_TESTS=OFF
	cmake --build build/release -j $(JOBS)

# The solver's exit status encodes the answer (10 SAT, 20 UNSAT): both are a successful run.
run: build
	@./build/release/brivane $(EXAMPLE); status=$$?; \
	  if [ $$status -ne 10 ] && [ $$status -ne 20 ] && [ $$status -ne 0 ]; then exit $$status; fi

test-build:
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Testing
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Testing -DBRIVANE_SANITIZE=ON
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# The portfolio under the thread sanitizer: the in-process portfolio tests and the program's
# runs with threads, on the bundled formulas. Part of `make test` when the compiler has it.
TSAN_OK := $(shell echo 'int main(){return 0;}' | $${CXX:-c++} -fsanitize=thread -x c++ - -o /dev/null 2>/dev/null && echo yes)
test-tsan:
	cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Testing -DBRIVANE_TSAN=ON
	cmake --build build/tsan -j $(JOBS) --target brivane portfolio_exchange_test portfolio_program_test
	cd build/tsan && TSAN_OPTIONS="halt_on_error=1 exitcode=66" ctest --output-on-failure -j $(JOBS) \
	  -R '^(Portfolio|ClauseExchange)\.|PortfolioProgram\.(Bundled|SmallRandom|ProofsOfFour|Interrupt)'

# Without the optional libraries: an xz, lzma or bzip2 input is reported as not built in.
test-minimal:
	cmake -S . -B build/minimal -DCMAKE_BUILD_TYPE=Testing -DBRIVANE_LZMA=OFF -DBRIVANE_BZIP2=OFF
	cmake --build build/minimal -j $(JOBS) --target brivane input_formats_test
	cd build/minimal && ctest --output-on-failure -j $(JOBS) -R 'SameFormula|CutInput|DamagedInput|LzmaLookAlike|InputSource'

fuzz:
	@bash tests/fuzz/run.sh

test: test-build test-asan test-minimal fuzz $(if $(TSAN_OK),test-tsan)

# Runs over the generated formulas (bench/gen_suite.py, bench/gen_random3sat.py); without any
# the script says what to run first.
BENCH_DIRS ?= bench/suite bench/data
bench: build
	@python3 bench/bench.py --solver build/release/brivane $(BENCH_DIRS)

clean:
	rm -rf build
