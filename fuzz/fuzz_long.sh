#!/bin/bash
# fuzz_long.sh BUILD_FUZZ CORPUS MINUTES JOBS [TESTDATA]
#
# Runs every fuzz target for its share of MINUTES (the targets one after the
# other, each on JOBS cores through libFuzzer's -jobs/-workers), growing the
# corpora kept in CORPUS/<target> (outside the repository) from the seeds of
# fuzz/corpus, the archives made at build time and TESTDATA. Each target first
# runs its regression inputs. Prints one line per target: inputs run, coverage
# reached and any failure with its reproducer. Exit status 1 when one failed.
set -u
build=$1 corpus=$2 minutes=$3 jobs=$4 testdata=${5:-}
src=$(cd "$(dirname "$0")/.." && pwd)
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
build=$(absolute "$build")
corpus=$(absolute "$corpus")
[ -n "$testdata" ] && testdata=$(absolute "$testdata")
targets=()
for f in "$build"/fuzz/fuzz_*; do [ -x "$f" ] && targets+=("$f"); done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz"; exit 1; }
seconds=$(( minutes * 60 / ${#targets[@]} ))
[ "$seconds" -ge 10 ] || seconds=10
seeds="$build/seeds"
"$src/fuzz/make_seeds.sh" "$seeds" "$testdata" "$build/fuzz/vn_fuzz_seeds"
echo "fuzzing ${#targets[@]} targets for $seconds s each on $jobs cores; corpora in $corpus"
failed=0
for f in "${targets[@]}"; do
    name=$(basename "$f")
    dir="$corpus/$name"; logs="$corpus/logs/$name"; found="$corpus/failures/$name"
    mkdir -p "$dir" "$logs" "$found"
    rm -f "$logs"/*.log
    # Regression inputs: kept ones, and the project's reproducers when at hand.
    regressions=()
    for r in "$src/fuzz/regressions/$name"/* ${testdata:+"$testdata/fuzz/${name#fuzz_}"-*}; do
        [ -f "$r" ] && regressions+=("$r")
    done
    if [ ${#regressions[@]} -gt 0 ] &&
       ! "$f" -timeout=10 -artifact_prefix="$found/" "${regressions[@]}" >"$logs/regressions.log" 2>&1; then
        echo "$name: FAILED on a regression input; see $logs/regressions.log"
        failed=1
        continue
    fi
    seedDirs=()
    for s in "$src/fuzz/corpus/$name" "$seeds/$name"; do [ -d "$s" ] && seedDirs+=("$s"); done
    before=$(ls "$found" | wc -l)
    ( cd "$logs" && "$f" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" -timeout=10 -max_len=65536 -rss_limit_mb=2048 \
        -print_final_stats=1 -close_fd_mask=3 -artifact_prefix="$found/" "$dir" "${seedDirs[@]}" \
        >"$logs/run.log" 2>&1 )
    runs=0 cov=0
    for l in "$logs"/fuzz-*.log; do
        [ -f "$l" ] || continue
        n=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$l" | tail -1 | awk '{print $2}')
        c=$(grep -o 'cov: [0-9]*' "$l" | tail -1 | awk '{print $2}')
        runs=$(( runs + ${n:-0} ))
        [ "${c:-0}" -gt "$cov" ] && cov=$c
    done
    rate=$(( runs / seconds ))
    after=$(ls "$found" | wc -l)
    if [ "$after" -gt "$before" ]; then
        failed=1
        echo "$name: $runs inputs ($rate/s), coverage $cov, FAILED: $(ls -t "$found" | head -3 | sed "s|^|$found/|" | tr '\n' ' ')"
    else
        echo "$name: $runs inputs ($rate/s), coverage $cov, no failure"
    fi
done
exit $failed
