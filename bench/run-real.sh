#!/bin/sh
# Runs `gyx --format json` on real code bases (Debian's django, sympy and
# pandas), each copied under src/ next to a gyx.toml in a temporary
# directory. Checks that runs with different worker counts print identical
# reports, and prints the number of files, the number of cycles and the wall
# time of one run for each.
#
# Usage: bench/run-real.sh [path/to/gyx]    (default: build/cli/gyx)
set -eu

gyx=$(realpath "${1:-build/cli/gyx}")
packages=/usr/lib/python3/dist-packages
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }

printf '%-8s %8s %8s %10s\n' project files cycles seconds
for name in django sympy pandas; do
  project="$work/$name"
  mkdir -p "$project/src"
  cp -r "$packages/$name" "$project/src/"
  printf 'source-roots = ["src"]\n' > "$project/gyx.toml"
  files=$(find "$project/src" -type f -name '*.py' | wc -l)

  cd "$project"
  start=$(now)
  "$gyx" --format json > "$work/$name.json" 2> "$work/$name.err" || true
  end=$(now)
  for threads in 1 2 4; do
    taskset -c 0-$((threads - 1)) "$gyx" --format json \
      > "$work/$name.$threads.json" 2>/dev/null || true
    if ! cmp -s "$work/$name.json" "$work/$name.$threads.json"; then
      echo "error: $name: the report with $threads worker(s) differs" >&2
      exit 1
    fi
  done
  cd - > /dev/null

  cycles=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["summary"]["cycles_reported"])' \
    "$work/$name.json")
  printf '%-8s %8s %8s %10.3f\n' "$name" "$files" "$cycles" "$(echo "$end - $start" | bc)"
done
