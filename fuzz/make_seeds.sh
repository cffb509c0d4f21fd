#!/bin/sh
# make_seeds.sh OUT [TESTDATA [SEED_WRITER]]: seed inputs for the fuzz targets
# made by the real archivers (those installed) from a small tree, the sample
# archives of TESTDATA/archives when that directory exists, and the ini and
# history files the program writes itself (SEED_WRITER, the vn_fuzz_seeds
# program of the fuzz build). OUT/<target>/ is replaced.
set -u
case "$1" in /*) out=$1 ;; *) out=$PWD/$1 ;; esac
testdata=${2:-}
case "$testdata" in ''|/*) ;; *) testdata=$PWD/$testdata ;; esac
work=$(mktemp -d "${TMPDIR:-/tmp}/vn-fuzz-seeds.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
for t in zip rar lha arj ace detect; do rm -rf "$out/fuzz_archive_$t"; mkdir -p "$out/fuzz_archive_$t"; done

mkdir -p "$work/tree/dir/sub" "$work/tree/empty"
printf 'hello\r\n' > "$work/tree/a.txt"
printf 'x%.0s' $(seq 1 300) > "$work/tree/dir/b.dat"
printf 'name with spaces\n' > "$work/tree/dir/sub/c d.txt"
cd "$work/tree" || exit 1
made() { [ -s "$1" ] && cp "$1" "$out/fuzz_archive_$2/" && cp "$1" "$out/fuzz_archive_detect/"; }
if command -v zip >/dev/null 2>&1; then
    zip -q -r ../t.zip . && made ../t.zip zip
    zip -q -r -D ../nodirs.zip . && made ../nodirs.zip zip
    zip -q -0 ../stored.zip a.txt && made ../stored.zip zip
fi
if command -v arj >/dev/null 2>&1; then
    arj a -r -y ../t.arj '*' >/dev/null 2>&1 && made ../t.arj arj
    arj a -2d -r -y ../dos.arj '*' >/dev/null 2>&1 && made ../dos.arj arj
fi
if command -v jlha >/dev/null 2>&1; then
    for level in 0 1 2; do jlha a$level ../l$level.lzh a.txt dir >/dev/null 2>&1 && made ../l$level.lzh lha; done
fi
if command -v rar >/dev/null 2>&1; then rar a -r -inul ../t.rar . && made ../t.rar rar; fi

if [ -n "$testdata" ] && [ -d "$testdata/archives" ]; then
    for f in "$testdata"/archives/*; do
        case "$f" in *.tsv|*.md) continue ;; esac
        name=$(basename "$f")
        case "$name" in
            *zip*) t=zip ;; *rar*) t=rar ;; *lha*|*lzh*) t=lha ;; *arj*) t=arj ;; *ace*) t=ace ;; *) t= ;;
        esac
        [ -n "$t" ] && cp "$f" "$out/fuzz_archive_$t/"
        cp "$f" "$out/fuzz_archive_detect/"
    done
fi
writer=${3:-}
if [ -n "$writer" ] && [ -x "$writer" ]; then "$writer" "$out" || echo "$writer failed" >&2; fi
exit 0
