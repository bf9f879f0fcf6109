#!/usr/bin/env bash
# bench/run's judgement of remover.exe's period, fed figures made up here,
# inside and outside its bounds: the exit status must say which.
#   check_judgement.sh JUDGE
set -uo pipefail
judge=$1
failures=0
# expected status | figures, one for each waiting remover.exe
while IFS='|' read -r expected figures; do
    # shellcheck disable=SC2086 # the figures are separate arguments
    output=$("$judge" $figures)
    status=$?
    if [ "$status" != "$expected" ]; then
        echo "FAILED: '$figures' gave $status, not $expected:" >&2
        echo "$output" >&2
        failures=$((failures + 1))
    elif [ "$expected" = 1 ] && ! grep -q FAILED <<<"$output"; then
        echo "FAILED: '$figures' failed without saying so: $output" >&2
        failures=$((failures + 1))
    fi
done <<'CASES'
0|4.00 4.10 3.90
0|3.00 5.00 4.00
1|
1|4.00 2.90 4.00
1|4.00 5.10 4.00
1|40.00 4.00 4.00
1|0.00
CASES
[ "$failures" -eq 0 ] || exit 1
echo "bench/run's period judgement holds for every case"
