#!/bin/sh
# Writes the class reference of docs/form-files.md (the tables between its marker
# lines) anew from `kiv classes --markdown`, after a class or property has changed.
#
#   scripts/update-form-reference.sh [BUILD_DIR]    (default: build)
set -eu
cd "$(dirname "$0")/.."
kiv="${1:-build}/apps/kiv/kiv"
reference=$(mktemp)
trap 'rm -f "$reference" "$reference.md"' EXIT
"$kiv" classes --markdown > "$reference"
python3 - "$reference" docs/form-files.md "$reference.md" <<'PY'
import sys
reference, docs, out = sys.argv[1:]
begin, end = '<!-- kiv classes --markdown: begin -->', '<!-- kiv classes --markdown: end -->'
text = open(docs, encoding='utf-8').read()
start, stop = text.index(begin) + len(begin), text.index(end)
open(out, 'w', encoding='utf-8').write(text[:start] + '\n' + open(reference, encoding='utf-8').read() + text[stop:])
PY
mv "$reference.md" docs/form-files.md
