#!/usr/bin/env bash
# Regenerates the skin with the built generator (the layout files and every image, at window
# size and at twice that) and compares it byte for byte with the committed files under
# res/skins. Usage: tools/check-generated.sh <build dir>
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
# The generator's Qt wants a runtime folder of its own; none is needed for drawing.
XDG_RUNTIME_DIR="$work" "$skingen" "$work/skins"
status=0
shopt -s nullglob
for file in "$work"/skins/INI_*/*.ini "$work"/skins/*.jpg; do
    relative=${file#"$work"/skins/}
    if ! cmp -s "$file" "res/skins/$relative"; then
        echo "check-generated: res/skins/$relative differs from the generator's output"
        case $file in
            *.ini) diff -u "res/skins/$relative" "$file" | head -40 || true ;;
        esac
        status=1
    fi
done
for committed in res/skins/INI_*/*.ini res/skins/*.jpg; do
    if [ ! -e "$work/skins/${committed#res/skins/}" ]; then
        echo "check-generated: $committed is not made by the generator"
        status=1
    fi
done
if [ $status -eq 0 ]; then
    echo "check-generated: the skin's layout files and images match the generator"
fi
exit $status
