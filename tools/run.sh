#!/usr/bin/env bash
# Sets up, builds and runs the program: the simulated mouse when no mouse is plugged in.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target mdx-gmouse
exec build/src/mdx-gmouse "$@"
