#!/usr/bin/env bash
# Runs the same commands with two builds of the program on the same data folders and compares
# what they print, their exit statuses, every file they leave in the data folder and the reports
# they log. Usage: tools/compare-outputs.sh OLD_BINARY NEW_BINARY
# (for example build/src/mdx-gmouse-dev of two trees). Exits 1 on any difference.
#
# Each data folder (the factory one and a few edited ones) is set up afresh for each binary, at
# the same path, so file names in messages match. The data folder is kept after every command,
# so a file written wrongly by one command and put right by a later one still shows. Two things
# vary between runs and are left out: the "t_us" times of the report logs, and the folder of
# installed defaults that `check --json` names (each build names its own tree's res/).
set -euo pipefail

if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
    echo "usage: $0 OLD_BINARY NEW_BINARY" >&2
    exit 64
fi
declare -A binaries=([old]=$(realpath "$1") [new]=$(realpath "$2"))
res=$(realpath "$(dirname "$0")/../res")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sets KEY in [SECTION] of an INI file with CRLF lines.
ini_set() {
    local file=$1 section=$2 key=$3 value=$4
    awk -v section="[$section]" -v key="$key" -v value="$value" '
        { line = $0; sub(/\r$/, "", line) }
        /^\[/ { inside = (line == section) }
        inside && index(line, key "=") == 1 { printf "%s=%s\r\n", key, value; next }
        { print }' "$file" >"$file.new"
    mv "$file.new" "$file"
}

shipped() {
    cp "$res"/config.ini "$res"/Macro_EN.dat "$res"/Macro_CN.dat "$res"/constMacro.dat "$1"/
}

# The data folders, by name: each function fills the empty folder $1.
folders=(factory profile3 buttons chinese windows unix)

folder_factory() {
    : # empty: the program fills it from the installed (or the tree's) defaults
}

folder_profile3() {
    shipped "$1"
    ini_set "$1/config.ini" Init CurConfig 3
    ini_set "$1/config.ini" Config3 DPI_SET0 2
    ini_set "$1/config.ini" Config3 DPI_SET1 7
    ini_set "$1/config.ini" Config3 DPI_SET_EN1 0
    ini_set "$1/config.ini" Config3 DPI_SET2 11
    ini_set "$1/config.ini" Config3 DPI_SET3 9
    ini_set "$1/config.ini" Config3 DPI_LEVEL 2
    ini_set "$1/config.ini" Config3 LED_STATUS 2
    ini_set "$1/config.ini" Config3 FIRE_TIME 120
}

folder_buttons() {
    shipped "$1"
    # One function of every kind: mouse, DPI, media key, program, preset and user macro.
    local key code
    for key in 0:1 1:6 2:24 3:39 4:41 5:31 6:11 7:40; do
        code=${key#*:}
        ini_set "$1/config.ini" Config1 "K${key%%:*}" "$code"
    done
    ini_set "$1/config.ini" Config1 MACRO_MODE2 1
    ini_set "$1/config.ini" Config1 WHEEL_STATUS 1
    ini_set "$1/config.ini" Config1 DPI_SPEED 9
    ini_set "$1/config.ini" Config1 WHEEL_SPEED 0
}

folder_chinese() {
    shipped "$1"
    ini_set "$1/config.ini" Init VER_SEL 0
    ini_set "$1/config.ini" Init CurConfig 2
}

# As a Windows copy leaves it: numbers the program narrows, and GBK text in sections of its own.
folder_windows() {
    shipped "$1"
    ini_set "$1/config.ini" Init CurConfig 03
    ini_set "$1/config.ini" Init VER_SEL 256
    ini_set "$1/config.ini" Config2 K0 257
    ini_set "$1/config.ini" Config2 DPI_SET_EN2 7
    ini_set "$1/config.ini" Config4 USB_SPEED 3
    printf '[Notes]\r\nowner=\xd5\xc5\xc8\xfd\r\n[Programs]\r\nCALCULATOR="C:\\\xb3\xcc\xd0\xf2\\calc.exe"\r\n' \
        >>"$1/config.ini"
}

# Written by a Linux editor: LF lines, keys of a profile out of order.
folder_unix() {
    shipped "$1"
    sed -i 's/\r$//' "$1/config.ini"
    sed -i '/^\[Config5\]$/,/^\[/{/^LED_STATUS=/d}' "$1/config.ini"
    printf '[Config5]\nLED_STATUS=1\n' >>"$1/config.ini"
}

count=0
# Runs one command with the binary under test; "@LOG" in an argument becomes this command's
# report log. Keeps its output, status and the data folder afterwards.
step() {
    count=$((count + 1))
    local id
    id=$(printf '%03d' "$count")
    local log="$run/logs/$id.jsonl" args=() arg
    for arg in "$@"; do
        args+=("${arg//@LOG/$log}")
    done
    printf '%s\n' "${args[*]}" >"$run/out/$id.cmd"
    local rc=0
    (cd "$run/files" && env -i PATH=/usr/bin:/bin HOME="$run/home" LC_ALL=C.UTF-8 \
        XDG_CONFIG_HOME="$run/home/.config" XDG_CACHE_HOME="$run/home/.cache" \
        XDG_RUNTIME_DIR="$run/runtime" "$binary" "${args[@]}" \
        >"$run/out/$id.out" 2>"$run/out/$id.err" </dev/null) || rc=$?
    echo "$rc" >"$run/out/$id.rc"
    mkdir -p "$run/after/$id"
    cp -a "$data"/. "$run/after/$id"/
    (cd "$data" && find . -printf '%M %s %p\n' | LC_ALL=C sort) >"$run/after/$id.list"
}

# The last command's standard output, kept as a file the next commands read.
keep_output() {
    cp "$run/out/$(printf '%03d' "$count").out" "$run/files/$1"
}

commands() {
    local d=(--data-dir "$data") sim=(--simulate --report-log @LOG)
    local c
    if [ "$folder" = factory ]; then
        for c in "" show set export import defaults apply functions language macros run check; do
            step $c --help
        done
    fi
    step show "${d[@]}"
    step show --json "${d[@]}"
    step check "${d[@]}"
    step check --json "${d[@]}"
    for c in 0 1 2 3 4 5 6 7; do
        step show --profile $c --json "${d[@]}"
    done
    step show --profile 3 "${d[@]}"
    step show --profile 8 "${d[@]}"
    step functions "${d[@]}"
    step functions --json "${d[@]}"
    step language "${d[@]}"
    step macros "${d[@]}"
    step macros --json "${d[@]}"
    step macros --file "$data/constMacro.dat" --json "${d[@]}"
    step apply "${sim[@]}" "${d[@]}"
    step apply --profile 4 "${sim[@]}" "${d[@]}"
    step apply "${d[@]}"
    step export mine.ini "${d[@]}"
    step set button4="Volume Up" dpi1=800 led=steady "${d[@]}"
    step set --profile 2 button2=音量加 button3=41 button5="open terminal" dpi-on4=off "${d[@]}"
    step set --profile 3 dpi-on1=off dpi-on4=on dpi-stage=4 wheel=reversed pointer-speed=1 "${d[@]}"
    step set --profile 5 scroll-lines=10 fire-interval=300 report-rate=125hz macro-mode=held "${d[@]}"
    step set button1=Back button2=Back button3=Back button4=Back button5=Back button6=Back \
        button7=Back button8=Back "${d[@]}"
    step set dpi2=4800 dpi3=7 dpi4=200 --apply "${sim[@]}" "${d[@]}"
    step set dpi1=801 "${d[@]}"
    step set led=rainbow "${d[@]}"
    step set nothing=1 "${d[@]}"
    step set button1=7 "${d[@]}"
    step show --json "${d[@]}"
    step import mine.ini "${d[@]}"
    step show --json "${d[@]}"
    printf '[Notes]\r\nkeep=this\r\n[Config7]\r\nK0=9\r\n' >"$run/files/other.ini"
    step export other.ini "${d[@]}"
    sed 's/^K0=1\r$/K0=x\r/' "$run/files/mine.ini" >"$run/files/bad.ini"
    step import bad.ini "${d[@]}"
    step import missing.ini "${d[@]}"
    step macros new First --steps "ctrl:down 20, c:down 30, c:up 20, ctrl:up 15" "${d[@]}"
    step macros new Second "${d[@]}"
    step macros rename 1 Renamed "${d[@]}"
    step macros repeat 1 5 "${d[@]}"
    step macros repeat 2 held "${d[@]}"
    step macros repeat 3 off "${d[@]}"
    step macros steps 2 "a:down 0, a:up 65535, f1:down 3, f1:up 4" "${d[@]}"
    step macros steps 2 "a:sideways 1" "${d[@]}"
    step macros delete 3 "${d[@]}"
    step macros delete 99 "${d[@]}"
    step macros new "this name is far too long" "${d[@]}"
    step macros --json "${d[@]}"
    keep_output macros.json
    step macros export exported.dat "${d[@]}"
    for c in 1 2 3 4 5 6 7; do
        step macros new "More $c" "${d[@]}"
    done
    step macros "${d[@]}"
    step macros import-json macros.json "${d[@]}"
    step macros import exported.dat "${d[@]}"
    printf '{"userMacroCount": 1, "macros": [{"name": "x"}]}' >"$run/files/broken.json"
    step macros import-json broken.json "${d[@]}"
    step macros --file exported.dat --json "${d[@]}"
    step macros --file exported.dat rename 1 InFile "${d[@]}"
    step language cn "${d[@]}"
    step show "${d[@]}"
    step macros "${d[@]}"
    step macros new 宏一 --steps "shift:down 10, shift:up 10" "${d[@]}"
    step macros rename 1 第一个 "${d[@]}"
    step macros --json "${d[@]}"
    step set button1=左键 button2=右键 "${d[@]}"
    step language en "${d[@]}"
    step language fr "${d[@]}"
    step defaults "${sim[@]}" "${d[@]}"
    step show --json "${d[@]}"
    step macros --json "${d[@]}"
    step apply --profile 2 "${sim[@]}" "${d[@]}"
}

# Runs both binaries on one data folder, one after the other at the same path.
compare_folder() {
    local folder=$1 side log
    run="$work/run-$folder"
    data="$run/data"
    for side in old new; do
        binary=${binaries[$side]}
        mkdir -p "$data" "$run/files" "$run/out" "$run/logs" "$run/after" "$run/home"
        mkdir -m 700 "$run/runtime"
        "folder_$folder" "$data"
        count=0
        commands
        for log in "$run"/logs/*.jsonl; do
            [ -e "$log" ] && sed -i -E 's/"t_us": ?[0-9]+/"t_us": T/' "$log"
        done
        sed -i -E 's/"defaults":"[^"]*"/"defaults":"D"/' "$run"/out/*.out
        rm -rf "${run:?}/runtime" "${run:?}/home"
        mv "$run" "$work/$side-$folder"
    done
}

# The folders run side by side, as many at once as there are processors.
jobs=$(nproc)
for folder in "${folders[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    compare_folder "$folder" &
done
wait

differences=0
for folder in "${folders[@]}"; do
    if [ ! -d "$work/old-$folder" ] || [ ! -d "$work/new-$folder" ]; then
        echo "compare-outputs: the commands on folder '$folder' could not be run" >&2
        exit 1
    fi
    # One line per differing file, with the command after which it differs, then the lines.
    while read -r file; do
        differences=$((differences + 1))
        case $file in
            files/*) id= ;;
            *) id=$(echo "$file" | cut -d/ -f2) && id=${id%%.*} ;;
        esac
        echo "== $folder: $file differs${id:+ (after: $(cat "$work/old-$folder/out/$id.cmd" 2>/dev/null))}"
        if [ -f "$work/old-$folder/$file" ] && [ -f "$work/new-$folder/$file" ]; then
            diff -a -u --label old --label new "$work/old-$folder/$file" "$work/new-$folder/$file" |
                head -40 || true
        else
            echo "   only in $( [ -e "$work/old-$folder/$file" ] && echo old || echo new)"
        fi
    done < <(diff -rq "$work/old-$folder" "$work/new-$folder" |
        sed -E "s#^Files $work/old-$folder/(.*) and .* differ\$#\1#;
                s#^Only in $work/(old|new)-$folder/?(.*): (.*)\$#\2/\3#; s#^/##")
done
commands_run=$(find "$work"/old-*/out -name '*.cmd' | wc -l)
if [ "$differences" -ne 0 ]; then
    echo "compare-outputs: FAILED: $differences differing files after $commands_run commands on ${#folders[@]} data folders"
    exit 1
fi
echo "compare-outputs: identical: output, status, data folder and report log after each of $commands_run commands on ${#folders[@]} data folders"
