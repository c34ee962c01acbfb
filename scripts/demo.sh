#!/usr/bin/env bash
# The main job on the bundled sample: make the sample database when it is missing,
# run the report of orders grouped by region to a page file and to a PDF, the
# invoices (with their logo, barcode and QR code) to a PDF, and say where they are.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
kiv="$build/apps/kiv/kiv"
out="$build/demo"
mkdir -p examples/data "$out"
[ -f examples/data/sample.sqlite ] || "$build"/examples/kiv-sample-db examples/data/sample.sqlite
"$kiv" run examples/forms/orders-by-region.kfm -o "$out/report.zel" >/dev/null
"$kiv" convert "$out/report.zel" -o "$out/report.pdf" >/dev/null
"$kiv" run examples/forms/invoice.kfm -o "$out/invoices.pdf" >/dev/null
pages=$("$kiv" info "$out/report.zel" --json | sed -n 's/^ *"pages": \([0-9]*\),*$/\1/p')
echo "The report of orders by region ($pages pages):"
echo "  page file: $(realpath "$out/report.zel")"
echo "  PDF:       $(realpath "$out/report.pdf")"
echo "The invoices, one per customer:"
echo "  PDF:       $(realpath "$out/invoices.pdf")"
echo "Open the PDFs with any viewer, or the page file with '$kiv view $out/report.zel';"
echo "'$kiv info $out/report.zel' describes it."
