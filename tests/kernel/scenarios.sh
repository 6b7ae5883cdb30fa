#!/bin/sh
# The scenarios of the guest test, run by busybox sh as root inside the guest. Each scenario is
# a function scenario_NAME listed in $scenarios; each check prints "ok" or "FAIL" and a line of
# what it checked. The simulated mouse, run in the same guest, gives the bytes the real path
# must send: every comparison is of the "data" fields of the report logs.
#
# What uhid cannot check: the bytes below hidraw (the USB control transfers that carry the
# feature reports, the interrupt endpoint, the interface numbers): the kernel hands the reports
# to the virtual mouse as they come out of hidraw.

export HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/xdg XDG_CONFIG_HOME=/tmp/home/.config
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

scenarios="apply_one_interface apply_two_interfaces run_answers_input replug_stay no_permission"
exit_report=0720000000000000
passed=0
failed=0

check() { # check WHAT COMMAND...
    what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok   $what"
    else
        failed=$((failed + 1))
        echo "FAIL $what"
    fi
}

# The same lines in both files; shows the difference when not.
same() {
    cmp -s "$1" "$2" && return 0
    echo "--- $1 / +++ $2"
    diff "$1" "$2" | head -40
    return 1
}

# The data of the reports of one direction in a JSON-lines log, of one device when named.
reports() { # reports DIR FILE [DEVICE]
    grep "\"dir\": \"$1\"" "$2" 2>/dev/null | grep -F "${3:+\"device\": \"$3\"}" |
        sed -n 's/.*"data": "\([0-9a-f]*\)".*/\1/p'
}
features() { reports feature "$@"; }
feature_count() { features "$@" | wc -l; }
at_least() { [ "$(feature_count "$2" ${3:-})" -ge "$1" ]; } # at_least N FILE [DEVICE]

# Runs COMMAND every 0.1 s until it succeeds; fails after SECONDS.
wait_until() { # wait_until SECONDS COMMAND...
    tries=$(($1 * 10))
    shift
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# Waits until FILE has not grown for two seconds (at most 60 s): a macro has played out.
wait_quiet() {
    last=-1
    rounds=0
    while [ "$(wc -l <"$1")" != "$last" ] && [ "$rounds" -lt 30 ]; do
        last=$(wc -l <"$1")
        rounds=$((rounds + 1))
        sleep 2
    done
}

ended() { ! kill -0 "$1" 2>/dev/null; }
lacks() { ! grep -q "$1" "$2"; } # lacks PATTERN FILE

# A data folder of the shipped defaults.
new_data() {
    mkdir -p "$1"
    cp /data/* "$1/"
}

# Profile 1 current, its button 1 the AC Home key and button 2 the first constant macro.
set_software_buttons() {
    sed -i -e 's/^CurConfig=[0-9]*/CurConfig=1/' \
        -e '/^\[Config1\]/,/^\[Config2\]/ s/^K1=[0-9]*/K1=21/' \
        -e '/^\[Config1\]/,/^\[Config2\]/ s/^K2=[0-9]*/K2=31/' "$1/config.ini"
}

# The virtual devices: uhid_mouse reads commands from one FIFO and answers on another.
start_devices() { # start_devices one|two LOG
    rm -f /tmp/uhid-commands /tmp/uhid-answers
    mkfifo /tmp/uhid-commands /tmp/uhid-answers
    uhid_mouse --layout "$1" --log "$2" </tmp/uhid-commands >/tmp/uhid-answers &
    devices_pid=$!
    exec 3>/tmp/uhid-commands 4</tmp/uhid-answers
    read -r answer <&4
    [ "$answer" = ready ] || echo "virtual devices: $answer"
}
mouse() { # mouse COMMAND: one command to the virtual mouse
    echo "$*" >&3
    read -r answer <&4
    case $answer in
        ok*) return 0 ;;
    esac
    echo "virtual mouse: $* -> $answer"
    return 1
}
stop_devices() {
    echo quit >&3
    exec 3>&- 4<&-
    wait "$devices_pid"
}

# Enumeration among other HID devices, and apply: the fifteen reports reach the virtual
# mouse's feature collection unchanged.
apply_scenario() { # apply_scenario one|two FEATURE_DEVICE
    dir=/tmp/apply-$1
    new_data "$dir/sim"
    new_data "$dir/real"
    start_devices "$1" "$dir/mouse.jsonl"
    check "$1 interface(s): the virtual mouse, a keyboard and another product are plugged in" \
        mouse plug
    mdx-gmouse apply --profile 2 --simulate --report-log "$dir/sim.jsonl" --data-dir "$dir/sim"
    mdx-gmouse apply --profile 2 --report-log "$dir/real.jsonl" --data-dir "$dir/real" \
        2>"$dir/real.err"
    status=$?
    check "$1 interface(s): apply --profile 2 ends with status 0 ($status)" [ "$status" -eq 0 ]
    [ -s "$dir/real.err" ] && cat "$dir/real.err"
    features "$dir/sim.jsonl" >"$dir/sim.txt"
    features "$dir/real.jsonl" >"$dir/real.txt"
    features "$dir/mouse.jsonl" "$2" >"$dir/mouse.txt"
    check "$1 interface(s): the simulated mouse got fifteen reports" \
        [ "$(wc -l <"$dir/sim.txt")" -eq 15 ]
    check "$1 interface(s): the virtual mouse's $2 collection got the same bytes" \
        same "$dir/sim.txt" "$dir/mouse.txt"
    check "$1 interface(s): the report log holds the same bytes" same "$dir/sim.txt" "$dir/real.txt"
    check "$1 interface(s): no other device got a feature report" \
        [ "$(feature_count "$dir/mouse.jsonl")" -eq "$(wc -l <"$dir/mouse.txt")" ]
    mouse unplug
    check "$1 interface(s): the virtual mouse plugs in again after an unplug" mouse plug
    mouse unplug
    stop_devices
}
scenario_apply_one_interface() { apply_scenario one mouse; }
scenario_apply_two_interfaces() { apply_scenario two mouse-feature; }

# run answers input reports (a media key, a macro) with the reports the simulated mouse's run
# sends, and ends through the exit sequence when the mouse is unplugged.
scenario_run_answers_input() {
    dir=/tmp/run
    new_data "$dir/sim"
    new_data "$dir/real"
    set_software_buttons "$dir/sim"
    set_software_buttons "$dir/real"

    # The reference: the simulated mouse's run, pressing buttons 1 and 2.
    mdx-gmouse run --simulate --report-log "$dir/sim.jsonl" --data-dir "$dir/sim" \
        2>"$dir/sim.err" &
    pid=$!
    wait_until 60 at_least 15 "$dir/sim.jsonl"
    wait_until 30 mdx-gmouse sim press 1
    mdx-gmouse sim release 1
    wait_quiet "$dir/sim.jsonl"
    after_key=$(feature_count "$dir/sim.jsonl")
    mdx-gmouse sim press 2
    mdx-gmouse sim release 2
    wait_quiet "$dir/sim.jsonl"
    after_macro=$(feature_count "$dir/sim.jsonl")
    mdx-gmouse sim unplug
    wait_until 30 ended "$pid"
    wait "$pid"
    status=$?
    check "simulated run: both presses answered ($after_key, $after_macro reports), status $status" \
        test "$after_key" -gt 15 -a "$after_macro" -gt "$after_key" -a "$status" -eq 0
    reports input "$dir/sim.jsonl" >"$dir/inputs.txt"
    check "simulated run: four input reports (two presses, two releases)" \
        [ "$(wc -l <"$dir/inputs.txt")" -eq 4 ]

    # The same on the kernel's hidraw path.
    start_devices one "$dir/mouse.jsonl"
    mouse plug
    mdx-gmouse run --report-log "$dir/real.jsonl" --data-dir "$dir/real" 2>"$dir/real.err" &
    pid=$!
    check "run: the profile is applied" wait_until 60 at_least 15 "$dir/mouse.jsonl" mouse
    for report in $(sed -n 1,2p "$dir/inputs.txt"); do mouse input "$report"; done
    check "run: the media key's reports arrive" \
        wait_until 30 at_least "$after_key" "$dir/mouse.jsonl" mouse
    for report in $(sed -n 3,4p "$dir/inputs.txt"); do mouse input "$report"; done
    check "run: the macro's reports arrive" \
        wait_until 60 at_least "$after_macro" "$dir/mouse.jsonl" mouse
    wait_quiet "$dir/mouse.jsonl"
    mouse unplug
    check "run: ends when the mouse is unplugged" wait_until 30 ended "$pid"
    wait "$pid"
    status=$?
    check "run: status 0 after the unplug ($status)" [ "$status" -eq 0 ]
    [ -s "$dir/real.err" ] && cat "$dir/real.err"

    features "$dir/sim.jsonl" >"$dir/sim.txt"
    features "$dir/real.jsonl" >"$dir/real.txt"
    features "$dir/mouse.jsonl" mouse >"$dir/mouse.txt"
    head -n "$after_macro" "$dir/sim.txt" >"$dir/sim-plugged.txt"
    check "run: the virtual mouse got the simulated run's bytes" \
        same "$dir/sim-plugged.txt" "$dir/mouse.txt"
    check "run: the report log matches the simulated run's" same "$dir/sim.txt" "$dir/real.txt"
    # The exit report goes to the unplugged mouse: nothing took it, so the log leaves it out.
    check "run: the exit report that reached no mouse is not logged" \
        [ "$(tail -n 1 "$dir/real.txt")" != "$exit_report" ]
    stop_devices
}

# run --stay through three unplugs and replugs: the start lets go of held buttons and keys
# (two reports), each replug re-applies the profile with the same fifteen reports, and the
# program ends only when asked, through the exit sequence.
scenario_replug_stay() {
    dir=/tmp/replug
    new_data "$dir/data"
    start_devices one "$dir/mouse.jsonl"
    mouse plug
    mdx-gmouse run --stay --report-log "$dir/real.jsonl" --data-dir "$dir/data" \
        2>"$dir/real.err" &
    pid=$!
    check "stay: the profile is applied" wait_until 60 at_least 17 "$dir/mouse.jsonl" mouse
    for round in 1 2 3; do
        mouse unplug
        sleep 1
        check "stay: still running after unplug $round" kill -0 "$pid"
        mouse plug
        check "stay: replug $round applies the profile again" \
            wait_until 60 at_least $((2 + 15 * (round + 1))) "$dir/mouse.jsonl" mouse
    done
    kill -TERM "$pid"
    check "stay: ends on SIGTERM" wait_until 30 ended "$pid"
    wait "$pid"
    status=$?
    check "stay: status 0 ($status)" [ "$status" -eq 0 ]
    [ -s "$dir/real.err" ] && cat "$dir/real.err"

    features "$dir/mouse.jsonl" mouse >"$dir/mouse.txt"
    check "stay: the start first lets go of the buttons, then of the keys" \
        [ "$(head -n 2 "$dir/mouse.txt" | cut -c1-16 | tr '\n' ' ')" = \
            "071600ff00000000 0715000000000000 " ]
    sed -n 3,17p "$dir/mouse.txt" >"$dir/first.txt"
    for round in 1 2 3; do
        sed -n "$((2 + 15 * round + 1)),$((2 + 15 * round + 15))p" "$dir/mouse.txt" \
            >"$dir/again.txt"
        check "stay: re-apply $round sent the first apply's fifteen reports" \
            same "$dir/first.txt" "$dir/again.txt"
    done
    check "stay: the releases, four applies and the exit report, nothing more" \
        [ "$(wc -l <"$dir/mouse.txt")" -eq 63 ]
    check "stay: the exit report is the last one sent" \
        [ "$(tail -n 1 "$dir/mouse.txt")" = "$exit_report" ]
    mouse unplug
    stop_devices
}

# A node the user may not open: the program says so, naming the node and the fix, instead of
# asking for the mouse to be plugged in.
scenario_no_permission() {
    dir=/tmp/tester
    new_data "$dir/data"
    chown -R 1000:1000 "$dir"
    start_devices one /tmp/no-permission.jsonl
    mouse plug
    HOME=$dir XDG_CONFIG_HOME=$dir/.config su -p -s /bin/sh tester \
        -c "mdx-gmouse apply --data-dir $dir/data" 2>/tmp/no-permission.err
    status=$?
    echo "  (as uid 1000: status $status) $(cat /tmp/no-permission.err)"
    check "no permission: the node and the cause are named" \
        grep -q "/dev/hidraw[0-9]* .*cannot be opened.*permission" /tmp/no-permission.err
    check "no permission: the udev rule is named as the fix" \
        grep -q "70-mdx-gmouse.rules" /tmp/no-permission.err
    check "no permission: not the plug-in prompt" lacks "plug-in" /tmp/no-permission.err
    check "no permission: no report reached the mouse" \
        [ "$(feature_count /tmp/no-permission.jsonl)" -eq 0 ]
    mouse unplug
    stop_devices
}

chosen=$(cat /etc/scenarios 2>/dev/null)
for scenario in ${chosen:-$scenarios}; do
    echo "== $scenario"
    "scenario_$scenario"
done
echo "kernel test: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
