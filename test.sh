#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs the tests.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
jobs=$(nproc)
# Not optimised and without debug information: that halves the compile time of the whole build
# again, and the tests run only a little slower (most of their time is Qt's, SQLite's and the
# wait on timers). (Debug builds for gdb, optimised builds for benchmarks: a build folder of your own.)
# Compiled by clang, which compiles this code (coroutines, templates, GoogleTest) in about two
# thirds of GCC's time. ./run.sh uses it too, so the program runs as the tests built it.
# The benchmarks are not built: no test runs them, and they are measured in an optimised build
# folder of their own (README), which builds them. Only their backend fixtures are, which the
# tests store on both backends.
cmake -S . -B build -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O0 -DNDEBUG" -DTESMARO_BUILD_BENCH=OFF
cmake --build build -j"$jobs"
# Three times as many tests as cores: many of them spend their time waiting on timers and sockets.
# Each ctest test is a shard of a test binary; the last line counts the cases they ran.
rm -rf build/test-reports
status=0
ctest --test-dir build --output-on-failure -j"$((jobs * 3))" --timeout 300 || status=$?
python3 tools/count_test_reports.py build/test-reports
exit "$status"
