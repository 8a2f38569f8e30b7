#!/usr/bin/env bash
# Installs what the program needs, builds it in Release and starts Tesmaro. Without
# TESMARO_BACKEND_URL it runs on this computer with its own local backend (tesmaro-local-backend,
# its data in the user's data folder), which it stops again when Tesmaro ends; the sign-up codes
# and e-mails that a hosted backend would send are printed here.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
# The compiler of the tests (./test.sh), so that what runs here is what they checked.
cmake -S . -B build-release -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
  -DTESMARO_BUILD_TESTS=OFF -DTESMARO_BUILD_BENCH=OFF
cmake --build build-release -j"$(nproc)" --target Tesmaro tesmaro-local-backend

backend_pid=""
work=""
stop_backend() {
  if [ -n "$backend_pid" ]; then
    kill "$backend_pid" 2>/dev/null || true
    wait "$backend_pid" 2>/dev/null || true
  fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}

if [ -z "${TESMARO_BACKEND_URL:-}" ]; then
  work=$(mktemp -d)
  # The local backend ends with this script, also when it is interrupted or stopped.
  trap stop_backend EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
  # TESMARO_OPERATORS: e-mail addresses (blank-separated) that see the operator console.
  operator_args=()
  for email in ${TESMARO_OPERATORS:-}; do operator_args+=(--operator "$email"); done
  ./build-release/tesmaro-local-backend --url-file "$work/url" "${operator_args[@]}" &
  backend_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$work/url" ] && break
    if ! kill -0 "$backend_pid" 2>/dev/null; then
      echo "The local backend did not start." >&2
      exit 1
    fi
    sleep 0.1
  done
  if [ ! -s "$work/url" ]; then
    echo "The local backend did not answer in time." >&2
    exit 1
  fi
  TESMARO_BACKEND_URL=$(cat "$work/url")
  export TESMARO_BACKEND_URL
  export TESMARO_BACKEND_KEY=local-publishable-key
  echo "Sign-up codes and e-mails will appear here. (Set TESMARO_BACKEND_URL and TESMARO_BACKEND_KEY to use a hosted backend.)"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Tesmaro on a virtual X display (xvfb-run)."
  xvfb-run -a -s "-screen 0 1440x900x24" ./build-release/Tesmaro "$@"
else
  ./build-release/Tesmaro "$@"
fi
