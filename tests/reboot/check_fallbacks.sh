#!/usr/bin/env bash
# Where remover.exe cannot have the file, the callers' fall-backs ask
# Windows for its deletion at the next reboot, which Windows carries out by
# name: whatever bears the name at boot goes. So an upgrade that writes a
# new file at the path after the uninstall must keep it. Here each caller
# falls back in each way (a path too long with no short form, a remover.exe
# that cannot start, one that never shows its window), a new file is then
# written at each path, and the prefix's server is restarted, which carries
# out pending deletions as a reboot does. Every new file must be there
# afterwards; where the caller could rename the old file first (all but
# NSIS's own exe), the old file must be gone.
#   check_fallbacks.sh WINE-SESSION STATE BUILD
set -euo pipefail
session=$1
state=$2
build=$3
drive=$state/prefix/drive_c
failures=0

fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

run() {
    local status=0
    "$session" run "$state" "$@" </dev/null >>"$state/checks.log" 2>&1 || status=$?
    echo "$status"
}

"$session" start "$state"
rm -rf "$drive/rb"
mkdir -p "$drive/rb"

# A folder below C:\rb whose path with \uninstall.exe is 258 characters,
# every part its own 8.3 name: no form of it fits remover.exe's 255 bytes.
deep() {
    local windows='C:\rb\'$1 unix=$drive/rb/$1
    while [ $(( ${#windows} + 9 + 14 )) -le 258 ]; do
        windows+='\abcdefgh'
        unix+=/abcdefgh
    done
    local pad=$(( 258 - 14 - ${#windows} - 1 ))
    if [ "$pad" -gt 0 ]; then
        windows+='\'$(printf 'p%.0s' $(seq "$pad"))
        unix+=/$(printf 'p%.0s' $(seq "$pad"))
    fi
    mkdir -p "$unix"
    echo "$windows|$unix"
}

# name|Windows folder|Unix folder|expected status|renamed first
cases=()

# The recipe's uninstaller, with remover.exe beside it.
recipe() {
    local name=$1 folder=$2 remover=$3 expected=$4
    local windows=${folder%%|*} unix=${folder#*|}
    cp "$build/delete_after_exit.exe" "$unix/uninstall.exe"
    cp "$remover" "$unix/remover.exe"
    local status
    status=$(REMOVER_STAND_IN=never run "$windows\\uninstall.exe")
    [ "$status" = "$expected" ] || fail "$name: the recipe's uninstaller returned $status, not $expected"
    cases+=("$name|$unix|renamed")
}
mkdir -p "$drive/rb/b" "$drive/rb/c"
echo "not a program" >"$drive/rb/not-a-program.exe"
recipe "the recipe, a path too long" "$(deep a)" "$build/remover.exe" 2
recipe "the recipe, no start" 'C:\rb\b|'"$drive/rb/b" "$drive/rb/not-a-program.exe" 1
recipe "the recipe, no window" 'C:\rb\c|'"$drive/rb/c" "$build/stand_in_remover.exe" 1

# remover.nsh in an uninstaller run in place: NSIS holds its own exe, so
# nothing can be asked for it.
folder=$(deep d)
status=$(run "$build/example-app-setup.exe" /S "/D=${folder%%|*}")
[ "$status" = 0 ] || fail "the example's installer returned $status"
status=$(run "${folder%%|*}\\uninstall.exe" /S "_?=${folder%%|*}")
[ "$status" = 0 ] || fail "the example's uninstaller returned $status"
cases+=("remover.nsh, a path too long, in place|${folder#*|}|kept")

# remover.nsh on a file it can rename: 6 is "left to the reboot".
handover() {
    local name=$1 program=$2 letter=$3
    mkdir -p "$drive/rb/$letter"
    echo old >"$drive/rb/$letter/uninstall.exe"
    local status
    status=$(REMOVER_STAND_IN=never run "$build/$program" /S "/TARGET=C:\\rb\\$letter\\uninstall.exe")
    [ "$status" = 6 ] || fail "$name: hand-over returned $status, not 6"
    cases+=("$name|$drive/rb/$letter|renamed")
}
handover "remover.nsh, no start" hand-over-unstartable.exe e
handover "remover.nsh, no window" hand-over-stand-in.exe f

# The upgrade's new file at each path.
for entry in "${cases[@]}"; do
    IFS='|' read -r name unix first <<<"$entry"
    echo new >"$unix/uninstall.exe"
done

# The reboot.
"$session" stop "$state"
"$session" start "$state"
sleep 2

for entry in "${cases[@]}"; do
    IFS='|' read -r name unix first <<<"$entry"
    if [ "$(cat "$unix/uninstall.exe" 2>/dev/null)" != new ]; then
        fail "$name: the new file at the path went at the reboot"
    fi
    if [ "$first" = renamed ] && compgen -G "$unix/uninstall.exe.remover-*" >/dev/null; then
        fail "$name: the renamed old file is still there after the reboot"
    fi
done
rm -rf "$drive/rb"
if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "Every new file stayed, and every renamed old file went at the reboot (${#cases[@]} cases)."
