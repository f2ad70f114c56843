#!/usr/bin/env bash
# Runs every libFuzzer harness built in build-fuzz/ for a short while (FUZZ_SECONDS, default 60),
# seeded with the real score files of ../shared/corpus when that folder exists. New inputs go to
# build-fuzz/smoke/<harness>/, crashes to build-fuzz/smoke/crash-*; the first failure fails the
# whole run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
corpus=../shared/corpus
out=build-fuzz/smoke
mkdir -p "$out"

# Seed folders per harness: the score readers and their consumers take every score file, the
# container harnesses only their own container.
seeds_for() {
    case "$1" in
        fuzz_gp_zip) echo "$corpus/gp" ;;
        fuzz_gpx_container) echo "$corpus/gpx" ;;
        fuzz_gpif_decode | fuzz_wav_decode) echo "" ;;
        *) echo "$corpus/gp3 $corpus/gp4 $corpus/gp5 $corpus/gpx $corpus/gp" ;;
    esac
}

status=0
for harness in $(find build-fuzz/fuzz -type f -executable -name 'fuzz_*' | sort); do
    name=$(basename "$harness")
    mkdir -p "$out/$name"
    seeds=()
    for d in $(seeds_for "$name"); do
        [ -d "$d" ] && seeds+=("$d")
    done
    echo "== $name (${seconds} s, seeds: ${seeds[*]:-none})"
    if ! "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$out/crash-$name-" -print_final_stats=1 \
        "$out/$name" "${seeds[@]}" >"$out/$name.log" 2>&1; then
        echo "FAILED: $name (see $out/$name.log)"
        tail -n 40 "$out/$name.log"
        status=1
    else
        grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$out/$name.log" | tail -n 2 || true
    fi
done
exit $status
