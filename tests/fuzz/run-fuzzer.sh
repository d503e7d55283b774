#!/usr/bin/env bash
# Runs one fuzz target for a bounded time, starting from its committed seeds.
# Usage: run-fuzzer.sh <fuzz executable> <seed folder> <findings folder> [seconds]
# New inputs go to a temporary folder (libFuzzer writes only to its first corpus folder), so the
# committed seeds are only read; an input that breaks a property is kept in the findings folder.
set -euo pipefail
fuzzer=$1 seeds=$2 findings=$3 seconds=${4:-5}

work=$(mktemp -d "${TMPDIR:-/tmp}/vexo-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$findings"

# -timeout: these functions take microseconds, so seconds per input means a hang.
# -rss_limit_mb: a target grows to about 550 MB in three minutes under AddressSanitizer; more means a leak.
"$fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$findings/$(basename "$fuzzer")-" "$work" "$seeds"
