#!/usr/bin/env bash
# The SHA-256 of the page file of every example form and of the generation benchmark's
# report, run in en_US and de_DE: a change meant to leave the page files as they are
# (a faster path, a refactoring) must leave this output unchanged.
#
#   scripts/page-file-digests.sh [BUILD] > before.txt   ... change ...   diff before.txt <(scripts/page-file-digests.sh)
set -euo pipefail
build=$(realpath "${1:-build}")
here=$(cd "$(dirname "$0")/.." && pwd)
kiv="$build/apps/kiv/kiv"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
# The forms read ../data/sample.sqlite: run copies of them beside a freshly made one.
mkdir "$work/data"
"$build"/examples/kiv-sample-db "$work/data/sample.sqlite" >/dev/null
cp -r "$here/examples/forms" "$work/forms"
cd "$work/forms"

# The parameters each form asks for, where it asks.
parameters() {
  case $1 in
    customer-invoice) echo "-p customer=3 -p date:date=2026-03-01" ;;
    open-orders) echo "-p asof:date=2027-01-15" ;;
    minimal) echo "-p city=%" ;;
  esac
}

# minimal.kfm prints the time of the run: a fixed clock keeps its digest stable.
clock=()
if command -v faketime >/dev/null; then
  clock=(faketime -f "@2026-03-01 12:00:00")
else
  echo "warning: faketime is missing (apt-get install faketime); minimal's digest holds the minute of the run" >&2
fi

sqlite3 "$work/items.sqlite" -cmd ".parameter set :rows 3000" <"$here/bench/generation/make-items.sql"
for locale in en_US de_DE; do
  for form in *.kfm; do
    name=${form%.kfm}
    # shellcheck disable=SC2046
    "${clock[@]}" "$kiv" run "$form" -o "$work/$name.zel" --locale "$locale" $(parameters "$name") >/dev/null
    echo "$locale $name $(sha256sum <"$work/$name.zel" | cut -d' ' -f1)"
  done
  "$kiv" run "$here/bench/generation/list-by-region.kfm" --database "$work/items.sqlite" \
    -o "$work/bench.zel" --locale "$locale" >/dev/null
  echo "$locale list-by-region $(sha256sum <"$work/bench.zel" | cut -d' ' -f1)"
done
