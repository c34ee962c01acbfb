#!/bin/sh
# kiv view and kiv run to the screen on a real X server: the viewer window stays up
# until the user (here SIGTERM) closes it, and kiv ends on the signal.
# Usage: kiv-view-window.sh KIV SAMPLE_DB FORMS_DIR
set -u
kiv=$1 sample_db=$2 forms=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/forms" "$dir/data"
sed 's/Destination = destFile/Destination = destScreen/' "$forms/orders-by-region.kfm" > "$dir/forms/report.kfm"
"$sample_db" "$dir/data/sample.sqlite" 300 >/dev/null || exit 1
QT_QPA_PLATFORM=offscreen "$kiv" run "$dir/forms/report.kfm" -o "$dir/report.zel" >/dev/null || exit 1
for command in "view $dir/report.zel" "run $dir/forms/report.kfm"; do
  # shellcheck disable=SC2086
  "$kiv" $command & pid=$!
  sleep 2
  kill -0 "$pid" 2>/dev/null || { echo "kiv $command did not stay open"; exit 1; }
  kill -TERM "$pid"
  wait "$pid"
  status=$?
  [ "$status" = 143 ] || { echo "kiv $command ended with $status"; exit 1; }
done
echo "viewer windows ok"
