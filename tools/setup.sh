#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need. Idempotent.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache lld
  clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libudev-dev libsystemd-dev libxcb1-dev libxcb-xkb-dev libxcb-xtest0-dev libcli11-dev nlohmann-json3-dev libglib2.0-dev libxi-dev
  scdoc dbus
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-declarative-dev
  fonts-dejavu-core fonts-arphic-uming fonts-wqy-microhei
  xvfb xdotool x11-utils x11-xkb-utils trayer openbox x11-apps
  sway swaybg grim wtype qt6-wayland libwayland-dev wayland-protocols
  libglib2.0-bin gsettings-desktop-schemas
  qemu-system-x86 busybox-static kmod cpio
  lintian appstream desktop-file-utils dpkg-dev file
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
