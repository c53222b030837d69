#!/bin/sh
# Runs a command beside busy processes, as on a loaded machine: the tests must pass so too.
#   tests/tools/beside_busy.sh make test
#   BUSY=24 tests/tools/beside_busy.sh .ci/run
# BUSY is the number of busy processes, 1.5 a core unless given. They end with the command (or
# when this script is interrupted), and the command's exit status is the script's.
set -u
[ $# -gt 0 ] || { echo "usage: $0 command [arguments]" >&2; exit 2; }
busy=${BUSY:-$(($(nproc) * 3 / 2))}
pids=
# shellcheck disable=SC2086,SC2317 # called from the traps; one process number a word
stop() {
    [ -n "$pids" ] && kill $pids 2>/dev/null
    pids=
}
trap 'stop; exit 130' INT TERM
trap stop EXIT
i=0
while [ "$i" -lt "$busy" ]; do
    sh -c 'while :; do :; done' &
    pids="$pids $!"
    i=$((i + 1))
done
echo "== $busy busy processes beside: $*" >&2
start=$(date +%s)
"$@"
rc=$?
echo "== exit $rc after $(($(date +%s) - start)) s beside $busy busy processes" >&2
exit $rc
