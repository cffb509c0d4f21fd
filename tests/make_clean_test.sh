#!/bin/sh
# `make clean` keeps the settings an older vn left beside build/vn: they move
# to the XDG directories; where one of that name is there already, nothing is
# removed.
set -u
src=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vn-make-clean.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
unset MAKEFLAGS MFLAGS MAKELEVEL XDG_CONFIG_HOME XDG_STATE_HOME
fail=0
complain() { echo "$*"; fail=1; }
clean() { (cd "$src" && HOME=$tmp/home make clean BUILD="$tmp/build" BUILD_ASAN="$tmp/asan" BUILD_FUZZ="$tmp/fuzz") >"$tmp/out" 2>&1; }

mkdir -p "$tmp/build" "$tmp/home"
printf 'ini' >"$tmp/build/vn.ini"; printf 'menu' >"$tmp/build/vn.mnu"; printf 'history' >"$tmp/build/vn.hst"
clean || complain "make clean failed: $(cat "$tmp/out")"
[ -e "$tmp/build" ] && complain "the build directory is still there"
[ "$(cat "$tmp/home/.config/vn/vn.ini" 2>/dev/null)" = ini ] || complain "vn.ini did not move to ~/.config/vn"
[ "$(cat "$tmp/home/.config/vn/vn.mnu" 2>/dev/null)" = menu ] || complain "vn.mnu did not move to ~/.config/vn"
[ "$(cat "$tmp/home/.local/state/vn/vn.hst" 2>/dev/null)" = history ] || complain "vn.hst did not move to ~/.local/state/vn"

mkdir -p "$tmp/build"
printf 'other' >"$tmp/build/vn.ini"
clean && complain "make clean went on over an existing ~/.config/vn/vn.ini"
[ "$(cat "$tmp/build/vn.ini" 2>/dev/null)" = other ] || complain "the build's vn.ini is gone"
[ "$(cat "$tmp/home/.config/vn/vn.ini")" = ini ] || complain "~/.config/vn/vn.ini was changed"

[ "$fail" -eq 0 ] || cat "$tmp/out"
exit "$fail"
