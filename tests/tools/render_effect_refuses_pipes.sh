#!/bin/sh
# render-effect refuses a named pipe given as its picture or as its result
# picture at once, saying what it is, and writes nothing. A tool that waited
# in the pipe's open is let go after 20 seconds by the time limit, and fails.
set -u
tool="$1"
picture="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/pipe.png"
status=0
for args in "$dir/pipe.png $dir/out.png --effect 0" "$picture $dir/out.png --effect 0 --result $dir/pipe.png"; do
  # shellcheck disable=SC2086
  said=$(timeout 20 "$tool" $args 2>&1)
  code=$?
  case "$said" in
    *"render-effect: $dir/pipe.png: a named pipe, not a file; it was not opened"*) ;;
    *) echo "render-effect $args: exit $code, said: $said"; status=1; continue ;;
  esac
  [ "$code" -eq 1 ] || { echo "render-effect $args: exit $code"; status=1; }
  [ ! -e "$dir/out.png" ] || { echo "render-effect $args: wrote a picture"; status=1; }
done
exit $status
