#!/usr/bin/env bash
# The main job on the bundled sample: make the sample database when it is missing,
# then load the example form file and show its component tree.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
mkdir -p examples/data
[ -f examples/data/sample.sqlite ] || "$build"/examples/kiv-sample-db examples/data/sample.sqlite
"$build"/apps/kiv/kiv tree examples/forms/sample.kfm
