#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds Xol and runs every test: the suites, the same
# suites under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz
# targets for a bounded time, and the Debian packages built with debhelper,
# checked, their autopkgtest run, then purged.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependances.sh
export QT_QPA_PLATFORM=offscreen

echo "== Build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2
(cd build && ctest --output-on-failure -j2)

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# The benchmarks are not run here: not built either. Nor the office's load:
# its time is the server's, and every path of xol-ical it takes runs here in
# the sync and office suites.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DXOL_SANITIZE=ON -DXOL_BENCH=OFF >/dev/null
cmake --build build-asan -j2
(cd build-asan && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j2 -E '^test_bureau_charge$')

echo "== Fuzzing"
cmake -S . -B build-fuzz -DXOL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j2
(cd build-fuzz && ctest --output-on-failure -j2)

echo "== Debian package"
bash scripts/verifier-paquet.sh
