#!/bin/sh
# `make run` as a user types it, in a fresh build directory: it builds the
# program, the installer and the help file and nothing else, says little while
# it does, and starts vn (which, with no terminal, says so and ends).
set -u
src=$1
jobs=${2:-4}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vn-make-run.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
build=$tmp/build
# Not the make that may be running the tests: no job server, no level.
unset MAKEFLAGS MFLAGS MAKELEVEL
# The compiler cache, where there is one, makes the fresh build quick.
command -v ccache >/dev/null 2>&1 && export CMAKE_CXX_COMPILER_LAUNCHER=ccache
# BUILD as a user would give it, relative to the source directory.
(cd "$src" && HOME=$tmp make run BUILD="$(realpath --relative-to=. "$build")" JOBS="$jobs") </dev/null >"$tmp/out" 2>&1
rc=$?
fail=0
complain() { echo "$*"; fail=1; }
[ "$rc" -eq 0 ] || complain "make run ended with $rc"
for f in vn install vn.vnh; do
    [ -f "$build/$f" ] || complain "make run did not build $f"
done
for t in "$build"/tests/test_*; do
    case $t in *'['*|*.cmake) continue ;; esac
    [ -f "$t" ] && complain "make run built the test program $t"
done
grep -q "vn: a terminal is needed" "$tmp/out" || complain "make run did not start vn"
grep -q "Building CXX\|Linking CXX" "$tmp/out" && complain "make run showed the compiler's lines"
lines=$(wc -l <"$tmp/out")
[ "$lines" -le 4 ] || complain "make run printed $lines lines"
if [ "$fail" -ne 0 ]; then
    echo "--- what make run printed:"
    head -n 40 "$tmp/out"
fi
exit "$fail"
