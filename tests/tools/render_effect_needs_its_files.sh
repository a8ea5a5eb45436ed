#!/bin/sh
# render-effect without the program's own files says which folders it looked
# in and fails, writing nothing, instead of drawing without them.
set -u
tool="$1"
picture="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/empty"
said=$(ARTIMORPHICA_RESOURCES="$dir/empty" "$tool" "$picture" "$dir/out.png" --effect 0 2>&1)
code=$?
status=0
case "$said" in
  *"cannot find its own files"*"$dir/empty"*) ;;
  *) echo "render-effect: exit $code, said: $said"; status=1 ;;
esac
[ "$code" -eq 1 ] || { echo "render-effect: exit $code"; status=1; }
[ ! -e "$dir/out.png" ] || { echo "render-effect: wrote a picture"; status=1; }
exit $status
