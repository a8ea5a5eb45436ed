#!/usr/bin/env bash
# The artwork generator run over a copy of the committed pictures leaves
# every file byte for byte as it was: it writes a picture only where its
# pixels changed, so a run shows in git only what the drawing code changed.
#   rewrite_test.sh MAKE_ARTWORK ARTWORK_DIR
set -euo pipefail
tool=$1
committed=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -R "$committed"/. "$tmp"
"$tool" "$tmp" > "$tmp.out" || { cat "$tmp.out"; rm -f "$tmp.out"; exit 1; }
rm -f "$tmp.out"
diff -rq "$committed" "$tmp" || { echo "rewrite test: make-artwork rewrote the files above" >&2; exit 1; }
