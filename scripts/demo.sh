#!/usr/bin/env bash
# The main job on the bundled sample: load the example form file and show its tree.
set -euo pipefail
build=${1:-build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
"$build"/apps/kiv/kiv tree examples/forms/sample.kfm
