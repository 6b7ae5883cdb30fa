#!/usr/bin/env bash
# Sets up, builds and runs the program: the simulated mouse when no mouse is plugged in.
# Without arguments it runs the window; without a display it writes the pages as PNG files
# into out/screenshots instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target mdx-gmouse-dev
if [ $# -eq 0 ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    set -- --screenshot out/screenshots
    echo "run: no display; writing the pages to out/screenshots" >&2
  elif ! grep -qis 'HID_ID=0003:000018F8:00001286' /sys/class/hidraw/*/device/uevent; then
    set -- --simulate
    echo "run: no mouse plugged in; using the simulated mouse" >&2
  fi
fi
exec build/src/mdx-gmouse-dev "$@"
