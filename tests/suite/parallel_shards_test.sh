#!/usr/bin/env bash
# A suite split into four shards run at once by GNU parallel (--first) is the suite made in one run,
# file for file: every realisation's model, control and output file, and the rows of suite.csv.
#
# Usage: tests/suite/parallel_shards_test.sh STACKGEN SOURCE_DIR
set -euo pipefail
stackgen=$1
source_dir=$2
command -v parallel >/dev/null || { echo "GNU parallel is needed (scripts/setup installs it)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/stackgen_shards.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$source_dir/examples/stackgen.ctl" "$source_dir/examples/model.txt" "$work/"
cd "$work"
"$stackgen" --vary 40 --seed 11 --into whole stackgen.ctl >/dev/null
parallel --will-cite -j 4 "$stackgen" --vary 10 --first {} --seed 11 --into shard-{} stackgen.ctl ::: 1 11 21 31 >/dev/null
problems=0
made=0
for shard in shard-*; do
  for f in "$shard"/stackgen-*; do
    made=$((made + 1))
    cmp -s "$f" "whole/$(basename "$f")" || { echo "differs: $f" >&2; problems=$((problems + 1)); }
  done
done
[ "$made" = 120 ] || { echo "the shards made $made files, not 120" >&2; problems=$((problems + 1)); }
# The rows of the shards, in the order of their first realisation, are the rows of the whole.
for first in 1 11 21 31; do tail -n +2 "shard-$first/suite.csv"; done >rows
tail -n +2 whole/suite.csv | cmp -s - rows || { echo "suite.csv rows differ" >&2; problems=$((problems + 1)); }
[ "$problems" = 0 ] && echo "4 shards of 10: the 120 files and 40 rows of the whole suite"
[ "$problems" = 0 ]
