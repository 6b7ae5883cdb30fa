#!/bin/busybox sh
# The guest's first process: mounts what the scenarios need, loads the HID modules, runs the
# scenarios and powers off, telling the host pass or fail through the debug-exit port.
/bin/busybox --install -s /bin
export PATH=/opt/mdx:/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp

# Writes the code to the debug-exit port (QEMU ends at once); power off in case it does not.
finish() {
    printf "\\$(printf %o "$1")" | dd of=/dev/port bs=1 seek=244 count=1 2>/dev/null
    poweroff -f
}
fail_code=$(($(cat /etc/pass-code) + 1))

# The watchdog: a scenario that hangs fails the run instead of stopping it.
(
    sleep "$(cat /etc/time-limit)"
    echo "GUEST TIME LIMIT REACHED: $(cat /etc/time-limit)s"
    finish "$fail_code"
) &

for module in $(cat /modules/order); do
    insmod "/modules/$module" || {
        echo "FAIL cannot load $module"
        finish "$fail_code"
    }
done
echo "guest: kernel $(uname -r), modules loaded: $(cat /modules/order | tr '\n' ' ')"

if sh /scenarios.sh; then
    finish "$(cat /etc/pass-code)"
fi
finish "$fail_code"
