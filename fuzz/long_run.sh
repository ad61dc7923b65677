#!/bin/sh
# Runs one fuzz target for SECONDS at the lowest priority, starting it again
# after a finding until the time is up, and prints one line:
#   <target> <executions> <executions per second> <findings>
# The growing corpus and the findings (crash-*, leak-*, timeout-*, oom-*)
# stay in WORKDIR; the seeds in SEEDDIR are only read.
#
#   sh fuzz/long_run.sh BINARY SEEDDIR WORKDIR SECONDS
set -u
bin=$1 seeds=$2 work=$3 seconds=$4
name=$(basename "$bin" | sed 's/^fuzz_//; s/_fuzz$//')
mkdir -p "$work/corpus" "$work/findings"
: > "$work/log"
start=$(date +%s)
end=$((start + seconds))
execs=0
while :; do
    now=$(date +%s)
    left=$((end - now))
    [ "$left" -gt 0 ] || break
    nice -n 19 "$bin" -max_total_time="$left" -print_final_stats=1 -timeout=30 -rss_limit_mb=2048 \
        -artifact_prefix="$work/findings/" "$work/corpus" "$seeds" >> "$work/log" 2>&1
    rc=$?
    n=$(grep 'stat::number_of_executed_units' "$work/log" | tail -1 | awk '{print $2}')
    execs=$((execs + ${n:-0}))
    # Each run's stats are counted once: mark them as read.
    sed -i 's/^stat::number_of_executed_units/counted::number_of_executed_units/' "$work/log"
    # A finding within seconds of the start is in the seeds: starting again
    # would only find it again.
    [ "$rc" -eq 0 ] || [ $(( $(date +%s) - now )) -ge 10 ] || break
done
elapsed=$(( $(date +%s) - start ))
[ "$elapsed" -gt 0 ] || elapsed=1
findings=$(ls "$work/findings" | wc -l)
echo "$name $execs $((execs / elapsed)) $findings"
