#!/usr/bin/env bash
# Installs what the program needs, builds it in Release and starts Tesmaro.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESMARO_BUILD_TESTS=OFF -DTESMARO_BUILD_BENCH=OFF
cmake --build build-release -j"$(nproc)" --target Tesmaro
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Tesmaro on a virtual X display (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1440x900x24" ./build-release/Tesmaro "$@"
fi
exec ./build-release/Tesmaro "$@"
