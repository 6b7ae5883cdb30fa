#!/usr/bin/env bash
# Regenerates the skin layout files with the built generator and compares them with the
# committed ones under res/skins. Usage: tools/check-generated.sh <build dir>
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: check-generated.sh <build dir>}
skingen="$build/tools/skingen/skingen"
if [ ! -x "$skingen" ]; then
    echo "check-generated: $skingen not built (GUI off?); skipped"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$skingen" "$work" --layouts-only
status=0
for file in "$work"/INI_*/*.ini; do
    relative=${file#"$work"/}
    if ! cmp -s "$file" "res/skins/$relative"; then
        echo "check-generated: res/skins/$relative differs from the generator's output:"
        diff -u "res/skins/$relative" "$file" | head -40 || true
        status=1
    fi
done
for committed in res/skins/INI_*/*.ini; do
    if [ ! -e "$work/${committed#res/skins/}" ]; then
        echo "check-generated: $committed is not made by the generator"
        status=1
    fi
done
if [ $status -eq 0 ]; then
    echo "check-generated: skin layout files match the generator"
fi
exit $status
