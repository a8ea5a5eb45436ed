#!/usr/bin/env bash
# Installs the build into a temporary folder, checks the desktop entry and
# the software-centre metadata, then starts the installed program from a
# copy of that prefix alone, on Qt's offscreen platform, and sees it read
# its pictures and languages from there and nothing from the source tree.
# Without its files it must say where it looked.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$(cd "$2" && pwd)
id=net.artimorphica.Artimorphica
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

DESTDIR="$tmp/stage" cmake --install "$build" --prefix /usr > /dev/null
prefix="$tmp/stage/usr"
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "the desktop entry is refused"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" > "$tmp/appstream" ||
  { cat "$tmp/appstream"; fail "the metadata is refused"; }
for size in 16 22 24 32 48 64 128 256; do
  [ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" ] || fail "no ${size}x${size} icon"
done
# One version throughout: the program's (the update check's and the about
# box's), the metadata's release and the package's.
version=$(sed -n 's/.*Version\[\] = "\(.*\)";/\1/p' "$build/generated/links/build_settings.h")
[ -n "$version" ] || fail "the build names no version"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metadata's release is not the program's version $version"
grep -q "set(CPACK_PACKAGE_VERSION \"$version\")" "$build/CPackConfig.cmake" ||
  fail "the package is not the program's version $version"
# Desktops match the program's windows to the entry by their class, which is
# the program's name.
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$prefix/share/applications/$id.desktop")
grep -qx "StartupWMClass=$exec_name" "$prefix/share/applications/$id.desktop" ||
  fail "the entry's StartupWMClass is not the program's window class $exec_name"
for f in bin/artimorphica bin/render-effect share/artimorphica/languages/English.txt \
         share/artimorphica/styles/obsidian.qss share/artimorphica/samples/cat.png; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done

copy="$tmp/elsewhere/usr"
mkdir -p "$tmp/elsewhere"
cp -a "$prefix" "$copy"
mkdir -p "$tmp/home"
run() {
  env -u ARTIMORPHICA_RESOURCES HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" QT_QPA_PLATFORM=offscreen \
    LANG=C.UTF-8 timeout "$@"
}
# Still running when the time is up: it started and did not stop on an error.
# Where processes may not be traced, only that much is checked.
trace=()
strace -f -qq -o /dev/null true 2> /dev/null && trace=(strace -f -qq -e trace=openat -e status=successful -o "$tmp/trace")
rc=0
run 20 "${trace[@]}" "$copy/bin/artimorphica" "$copy/share/artimorphica/samples/cat.png" > "$tmp/out" 2>&1 || rc=$?
[ "$rc" = 124 ] || { cat "$tmp/out"; fail "the installed program ended with $rc instead of running"; }
if [ ${#trace[@]} -gt 0 ]; then
  grep -q "$copy/share/artimorphica/languages/English.txt" "$tmp/trace" || fail "it read no language list from the prefix"
  grep -q "$copy/share/artimorphica/artwork/.*\.png" "$tmp/trace" || fail "it read no artwork from the prefix"
  grep -q "$copy/share/artimorphica/samples/cat.png" "$tmp/trace" || fail "it did not open the picture"
  grep -q "$copy/share/icons/hicolor/.*/apps/$id.png" "$tmp/trace" || fail "it took no window icon from the prefix"
  ! grep -q "$source/resources" "$tmp/trace" || fail "it read files of the source tree"
else
  echo "install test: strace cannot trace here; the files read are not checked"
fi

# Its files gone: a message naming the folders it looked in.
mv "$copy/share/artimorphica" "$tmp/away"
rc=0
run 10 "$copy/bin/artimorphica" > "$tmp/out" 2>&1 || rc=$?
grep -q "cannot find its own files" "$tmp/out" || { cat "$tmp/out"; echo rc=$rc; fail "no message when its files are missing"; }
grep -q "$copy/share/artimorphica" "$tmp/out" || fail "the message does not name the folder it looked in"
echo "install test: installed, validated and started from $copy"
