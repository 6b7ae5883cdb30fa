#!/usr/bin/env bash
# The hidraw path on a real Linux kernel: boots Debian's current kernel in QEMU (TCG) with a
# small initramfs holding busybox, the HID modules, the built program with its libraries, the
# virtual mouse (tests/kernel/uhid_mouse) and the scenarios (tests/kernel/scenarios.sh). The
# guest prints what it checks to the serial console and reports pass or fail through QEMU's
# exit status (isa-debug-exit). Usage: tools/kernel-test.sh [BUILD_DIR]
# MDX_KERNEL_SCENARIOS="NAME ..." runs only those scenarios (all when empty).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath "${1:-build}")
guest_seconds=${MDX_KERNEL_TEST_SECONDS:-420}  # the guest's own watchdog
host_seconds=$((guest_seconds + 120))          # QEMU is killed past this (boot included)
work=$build/kernel-test
modules_wanted=(uhid hid-generic)
pass_code=16  # written to the debug-exit port; QEMU then exits with 2 * code + 1

fail() {
    echo "kernel test: $*" >&2
    exit 1
}

for tool in qemu-system-x86_64 busybox cpio modinfo apt-get dpkg-deb strip; do
    command -v "$tool" >/dev/null || fail "$tool is missing (run tools/setup.sh)"
done
[ -x "$build/src/mdx-gmouse-commands" ] && [ -x "$build/tests/kernel/uhid_mouse" ] ||
    fail "build $build first (mdx-gmouse-commands and tests/kernel/uhid_mouse)"

# The kernel of the package that linux-image-amd64 depends on today, fetched once per version.
kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        awk '/Depends: linux-image-[0-9]/ {print $2; exit}'
}
package=$(kernel_package)
if [ -z "$package" ] && [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    package=$(kernel_package)
fi
[ -n "$package" ] || fail "no kernel package found (apt-cache depends linux-image-amd64)"
kernel_dir=$work/$package
if [ ! -e "$kernel_dir/.done" ]; then
    rm -rf "$kernel_dir"
    mkdir -p "$kernel_dir"
    (cd "$kernel_dir" && apt-get download -qq "$package" 2>&1 | grep -v 'unsandboxed' || true)
    deb=$(ls "$kernel_dir"/*.deb 2>/dev/null | head -1)
    [ -n "$deb" ] || fail "apt-get download $package failed"
    # Only the kernel and the HID drivers; the whole package is hundreds of megabytes.
    dpkg-deb --fsys-tarfile "$deb" |
        tar -x -C "$kernel_dir" --wildcards './boot/vmlinuz-*' './lib/modules/*/kernel/drivers/hid/*' \
            './lib/modules/*/modules.*'
    rm -f "$deb"
    touch "$kernel_dir/.done"
fi
vmlinuz=$(ls "$kernel_dir"/boot/vmlinuz-*)
moddir=$(ls -d "$kernel_dir"/lib/modules/*)

# The wanted modules and what they need, dependencies first.
module_file() {
    local name=${1//-/[-_]}
    find "$moddir" -regex ".*/${name}\.ko\(\.xz\|\.zst\)?" | head -1
}
ordered=()
add_module() {
    local file dep
    file=$(module_file "$1")
    [ -n "$file" ] || fail "module $1 not in $package"
    for dep in $(modinfo -F depends "$file" | tr ',' ' '); do
        add_module "$dep"
    done
    [[ " ${ordered[*]} " == *" $file "* ]] || ordered+=("$file")
}
for module in "${modules_wanted[@]}"; do
    add_module "$module"
done

# The initramfs: busybox, the modules, the program and its libraries at their own paths.
image=$work/root
rm -rf "$image"
mkdir -p "$image"/{bin,etc,modules,proc,sys,dev,tmp,data,opt/mdx}
cp "$(command -v busybox)" "$image/bin/busybox"
for file in "${ordered[@]}"; do
    name=$(basename "$file")
    name=${name%.xz}
    name=${name%.zst}
    case $file in
        *.xz) xz -dc "$file" >"$image/modules/$name" ;;
        *.zst) zstd -qdc "$file" >"$image/modules/$name" ;;
        *) cp "$file" "$image/modules/$name" ;;
    esac
    echo "$name" >>"$image/modules/order"
done
binaries=("$build/src/mdx-gmouse-commands" "$build/tests/kernel/uhid_mouse")
# The guest runs commands only: the program without the window, under the program's own name.
cp "$build/src/mdx-gmouse-commands" "$image/opt/mdx/mdx-gmouse"
cp "$build/tests/kernel/uhid_mouse" "$image/opt/mdx/"
# Without their debug information: the guest unpacks the whole image into its memory.
strip --strip-debug "$image"/opt/mdx/*
for library in $(ldd "${binaries[@]}" | awk '/=> \// {print $3} /^\t\/[^ ]+ \(/ {print $1}' | sort -u); do
    mkdir -p "$image$(dirname "$library")"
    cp -L "$library" "$image$library"
done
cp res/config.ini res/*.dat "$image/data/"
cp tests/kernel/guest_init.sh "$image/init"
cp tests/kernel/scenarios.sh "$image/scenarios.sh"
chmod +x "$image/init"
printf 'root:x:0:0::/tmp:/bin/sh\ntester:x:1000:1000::/tmp/tester:/bin/sh\n' >"$image/etc/passwd"
printf 'root:x:0:\ntester:x:1000:\n' >"$image/etc/group"
echo "$guest_seconds" >"$image/etc/time-limit"
echo "$pass_code" >"$image/etc/pass-code"
echo "${MDX_KERNEL_SCENARIOS:-}" >"$image/etc/scenarios"
(cd "$image" && find . | cpio -o -H newc --quiet) >"$work/initramfs.cpio"

echo "kernel test: $package, modules: $(tr '\n' ' ' <"$image/modules/order")"
started=$(date +%s)
set +e
timeout --kill-after=10 "$host_seconds" qemu-system-x86_64 -m 512 -smp 1 -accel tcg -nographic \
    -no-reboot -nic none -kernel "$vmlinuz" -initrd "$work/initramfs.cpio" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 oops=panic rdinit=/init" \
    -device isa-debug-exit,iobase=0xf4,iosize=0x04 </dev/null | tee "$work/console.log"
status=${PIPESTATUS[0]}
set -e
elapsed=$(($(date +%s) - started))
echo "kernel test: the guest ran ${elapsed}s"
case $status in
    $((2 * pass_code + 1))) echo "kernel test: passed" ;;
    124 | 137) fail "QEMU did not finish within ${host_seconds}s (console: $work/console.log)" ;;
    *) fail "failed (QEMU status $status; console: $work/console.log)" ;;
esac
