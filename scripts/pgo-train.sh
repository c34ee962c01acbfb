#!/usr/bin/env bash
# The training of a profile-guided build (scripts/pgo-build.sh): the kinds of work kiv
# is used for, each run once by the instrumented build. A list grouped with totals
# over SQLite (the shape of most reports), a CSV report, the example forms where the
# sample database can be made (invoices with pictures and barcodes, master and detail,
# pages of products), and page files converted to PDF and PNG.
#
#   scripts/pgo-train.sh BUILD
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
kiv="$build/apps/kiv/kiv"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

sqlite3 "$work/items.sqlite" -cmd ".parameter set :rows 50000" <"$here/bench/generation/make-items.sql"
"$kiv" run "$here/bench/generation/list-by-region.kfm" --database "$work/items.sqlite" -o "$work/list.zel" >/dev/null
"$kiv" convert "$work/list.zel" -o "$work/list.pdf" --pages 1-60 >/dev/null
"$kiv" convert "$work/list.zel" -o "$work/list.png" --pages 1-2 >/dev/null
"$kiv" run "$here/examples/forms/customers-csv.kfm" -o "$work/customers.pdf" >/dev/null

if [ -x "$build/examples/kiv-sample-db" ]; then
  mkdir "$work/data"
  "$build/examples/kiv-sample-db" "$work/data/sample.sqlite" >/dev/null
  cp -r "$here/examples/forms" "$work/forms"
  for form in invoice order-lines orders-by-region product-sheets; do
    "$kiv" run "$work/forms/$form.kfm" -o "$work/$form.zel" >/dev/null
    "$kiv" convert "$work/$form.zel" -o "$work/$form.pdf" >/dev/null
  done
fi
