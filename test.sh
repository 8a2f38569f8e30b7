#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs the tests.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
jobs=$(nproc)
# Optimised lightly and without debug information: that halves the compile time of the whole
# build, and the tests need no faster code. (Debug builds for gdb: a build folder of your own.)
# Compiled by clang, which compiles this code (coroutines, templates, GoogleTest) in about two
# thirds of GCC's time; the code builds with both.
cmake -S . -B build -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG"
cmake --build build -j"$jobs"
# Twice as many tests as cores: many of them spend their time waiting on timers and sockets.
ctest --test-dir build --output-on-failure -j"$((jobs * 2))" --timeout 300
