#!/usr/bin/env bash
# Builds the Debian package from a build folder (default: build) and checks it: lintian, the
# AppStream entry, the desktop entries; then, as root, installs it on this machine, runs the
# installed program, purges it and checks that none of its files stayed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

cmake --build "$build" --target package >"$build/package.log" 2>&1 || {
    cat "$build/package.log"
    exit 1
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$(ls "$build"/mdx-gmouse_"$version"_*.deb)
echo "package: $deb"

echo "lintian"
lintian --fail-on error --display-level '>=warning' "$deb"
echo "appstreamcli"
appstreamcli validate --no-net "$build/org.mdxgmouse.mdx_gmouse.metainfo.xml"
echo "desktop-file-validate"
desktop-file-validate res/desktop/mdx-gmouse.desktop res/desktop/mdx-gmouse-autostart.desktop

if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the installation checks are skipped"
    exit 0
fi
if dpkg-query -W -f='${Status}' mdx-gmouse 2>/dev/null | grep -q 'install ok installed'; then
    echo "mdx-gmouse is installed on this machine already: the installation checks are skipped"
    exit 0
fi

work=$(mktemp -d)
cleanup() {
    dpkg --purge mdx-gmouse >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "check-package: $*" >&2
    exit 1
}

echo "dpkg -i"
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || {
    cat "$work/dpkg.log"
    fail "the package does not install"
}
dpkg -L mdx-gmouse >"$work/files"
program=/usr/bin/mdx-gmouse
[ -x "$program" ] || fail "$program is not installed"

[ "$("$program" --version)" = "mdx-gmouse $version" ] || fail "--version is not $version"

# A new user: an empty configuration folder, filled from the installed defaults.
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen
"$program" show --json >"$work/show.json" || fail "show --json failed"
grep -q '"currentConfig"' "$work/show.json" || fail "show --json printed: $(cat "$work/show.json")"
cmp -s "$work/config/mdx-gmouse/config.ini" /usr/share/mdx-gmouse/config.ini ||
    fail "the data folder was not filled from /usr/share/mdx-gmouse"
status=0
"$program" check --json >"$work/check.json" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 2 ] || fail "check ended with $status"
grep -q '"defaults":"/usr/share/mdx-gmouse"' "$work/check.json" ||
    fail "the installed program does not take its defaults from /usr/share/mdx-gmouse"
"$program" --screenshot "$work/shots" >/dev/null 2>&1 || fail "--screenshot failed"
for page in main advanced colour; do
    [ -s "$work/shots/$page.png" ] || fail "--screenshot wrote no $page.png"
done

echo "dpkg --purge"
dpkg --purge mdx-gmouse >"$work/dpkg.log" 2>&1 || {
    cat "$work/dpkg.log"
    fail "the package does not purge"
}
left=()
while IFS= read -r path; do
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        # A folder stays only when another package owns it too.
        dpkg-query -S "$path" >/dev/null 2>&1 || left+=("$path")
    elif [ -e "$path" ] || [ -L "$path" ]; then
        left+=("$path")
    fi
done <"$work/files"
((${#left[@]} == 0)) || fail "left behind after purge: ${left[*]}"
echo "package checks passed"
