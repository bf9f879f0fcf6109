#!/usr/bin/env bash
# What the image checks are held to from outside: remover.exe and each
# plug-in declare Windows Vista (6.0) as their subsystem and system
# version, as the README and the guide promise, whatever the build's own
# floor says; check-image fails an image one 512-byte block over its bound,
# and check-plugin a plug-in a block over its bound, an amd64 DLL without
# unwind data (an exception through it would end a 64-bit uninstaller) and
# a DLL that exports more than HandOver, each with that promise's message.
#   check_image_checks.sh TOOLS REMOVER_EXE PLUGINS_FOLDER SCRATCH
set -euo pipefail
tools=$1 exe=$2 plugins=$3 scratch=$4
failures=0
fail() { echo "check_image_checks: $*" >&2; failures=$((failures + 1)); }

for image in "$exe" "$plugins"/*/RemoverPlugin.dll; do
    headers=$(x86_64-w64-mingw32-objdump -p "$image")
    for field in OSystem Subsystem; do
        declared=$(awk -v f="Major${field}Version" '$1 == f {major = $2} $1 == "Minor'"$field"'Version" {print major "." $2}' <<<"$headers")
        [ "$declared" = 6.0 ] || fail "$image declares $field version $declared, not Windows Vista's 6.0"
    done
done

rm -rf "$scratch" && mkdir -p "$scratch"
cp "$exe" "$scratch/over.exe"
head -c 512 /dev/zero >>"$scratch/over.exe"
if output=$("$tools/check-image" "$scratch/over.exe" 2>&1); then
    fail "check-image passed an image a block over its bound"
elif ! grep -q 'image is [0-9]* bytes, more than' <<<"$output"; then
    fail "check-image failed an image a block over its bound for another reason: $output"
fi

cat >"$scratch/two.c" <<'SOURCE'
__declspec(dllexport) int HandOver(void) { return 0; }
__declspec(dllexport) int Other(void) { return 1; }
SOURCE
i686-w64-mingw32-gcc -shared -nostdlib -Wl,--entry=0 -o "$scratch/two.dll" "$scratch/two.c"
if output=$("$tools/check-plugin" "$scratch/two.dll" x86-unicode 2>&1); then
    fail "check-plugin passed a DLL that exports Other too"
elif ! grep -q 'exports: HandOver Other' <<<"$output"; then
    fail "check-plugin did not name the export too many: $output"
fi
# The largest plug-in, grown to a block over the bound, written out here.
largest=$(ls -S "$plugins"/*/RemoverPlugin.dll | head -1)
target=$(basename "$(dirname "$largest")")
cp "$largest" "$scratch/over.dll"
head -c $((24576 + 512 - $(stat -c %s "$largest"))) /dev/zero >>"$scratch/over.dll"
if output=$("$tools/check-plugin" "$scratch/over.dll" "$target" 2>&1); then
    fail "check-plugin passed a $target plug-in a block over its bound"
elif ! grep -q 'image is [0-9]* bytes, more than' <<<"$output"; then
    fail "check-plugin failed a plug-in a block over its bound for another reason: $output"
fi

cat >"$scratch/leaf.c" <<'SOURCE'
__declspec(dllexport) int HandOver(int a) { return a > 0 ? HandOver(a - 1) + 1 : 0; }
SOURCE
x86_64-w64-mingw32-gcc -shared -nostdlib -O0 -fno-asynchronous-unwind-tables -fno-unwind-tables \
    -Wl,--entry=0 -o "$scratch/leaf.dll" "$scratch/leaf.c"
if output=$("$tools/check-plugin" "$scratch/leaf.dll" amd64-unicode 2>&1); then
    fail "check-plugin passed an amd64 DLL without unwind data"
elif ! grep -q 'no unwind data' <<<"$output"; then
    fail "check-plugin did not say that an amd64 DLL has no unwind data: $output"
fi
exit $((failures > 0))
