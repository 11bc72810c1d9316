#!/usr/bin/env bash
# bench/store/usage_map.sh [DICTIONARY]: how long the store takes over a sparse file whose
# used-pages map names one all-ones bitmap page many times (2.2, 33 and 134 GB), against the
# open of the same dictionary undamaged (default: the demo dictionary in build/bin). Prints
# `name: value` lines; usage_map_ratio is the worst damaged figure over the undamaged one.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench=$root/build/bin/zelto-bench-store
dictionary=${1:-$root/build/bin/Zelto.Mdb}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# open_ms of a file the store opens, refused_ms of one it refuses.
figure() {
  { "$bench" "$1" 2>/dev/null || true; } | sed -n 's/^\(open_ms\|refused_ms\): //p' | head -n 1
}

undamaged=$(figure "$dictionary")
echo "undamaged_open_ms: $undamaged"
worst=0
for bitmaps in 17 250 1000; do
  file=$work/sparse-$bitmaps.mdb
  "$root/tests/data/make_damaged.py" --sparse-map "$dictionary" "$file" "$bitmaps"
  gigabytes=$(( $(stat -c %s "$file") / 1000000000 ))
  ms=$(figure "$file")
  rm -f "$file"
  echo "usage_map_${gigabytes}gb_ms: $ms"
  worst=$(echo "$ms $worst" | awk '{ print ($1 > $2) ? $1 : $2 }')
done
echo "usage_map_ratio: $(echo "$worst $undamaged" | awk '{ printf "%.3f", $1 / $2 }')"
