#!/usr/bin/env bash
# kiv batch over 1,000 one-page invoices of the example form: invoices per second on
# one core, on two and on all the cores kiv may use (taskset), and the speed-up of
# each over one core. The sample database is widened to 1,000 customers of at most
# 12 orders each, so that every invoice fits one page.
set -euo pipefail
build=${1:-build}
kiv=$(realpath "$build/apps/kiv/kiv")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/forms" "$work/data"
cp "$(dirname "$0")/../examples/forms/customer-invoice.kfm" "$work/forms/"
"$build/examples/kiv-sample-db" "$work/data/sample.sqlite" 1200 >/dev/null
sqlite3 "$work/data/sample.sqlite" "
  WITH RECURSIVE n(k) AS (SELECT 121 UNION ALL SELECT k + 1 FROM n WHERE k < 1000)
  INSERT INTO customers SELECT k, c.name || ' ' || k, c.region_id, c.city
    FROM n JOIN customers c ON c.id = (k - 1) % 120 + 1;
  INSERT INTO orders (customer_id, order_date, product, quantity, amount, paid, notes)
    SELECT c.id, o.order_date, o.product, o.quantity, o.amount, o.paid, o.notes
    FROM customers c JOIN orders o ON o.customer_id = (c.id - 1) % 120 + 1 WHERE c.id > 120;
  DELETE FROM orders WHERE id IN (SELECT id FROM (SELECT id, row_number() OVER
    (PARTITION BY customer_id ORDER BY id) AS n FROM orders) WHERE n > 12);"
{ echo 'customer:int,date:date'; seq 1 1000 | sed 's/$/,2027-01-15/'; } > "$work/invoices.csv"

export QT_QPA_PLATFORM=offscreen
all=$(nproc)
one=0
for cores in 1 2 "$all"; do
  rm -rf "$work/out" && mkdir "$work/out"
  start=$(date +%s%N)
  taskset -c "0-$((cores - 1))" "$kiv" batch "$work/forms/customer-invoice.kfm" --params "$work/invoices.csv" \
    -o "$work/out/invoice-{customer}.pdf" >/dev/null
  end=$(date +%s%N)
  made=$(find "$work/out" -name '*.pdf' | wc -l)
  seconds=$(awk "BEGIN { print ($end - $start) / 1e9 }")
  rate=$(awk "BEGIN { print $made / $seconds }")
  [ "$one" = 0 ] && one=$rate
  awk "BEGIN { printf \"kiv batch, %2d core(s): %4d invoices in %6.2f s, %7.1f invoices/s, speed-up %5.2f\\n\", \
    $cores, $made, $seconds, $rate, $rate / $one }"
done
for pdf in "$work"/out/*.pdf; do
  pdfinfo "$pdf" | grep -q '^Pages: *1$' || echo "warning: $(basename "$pdf") has more than one page"
done
