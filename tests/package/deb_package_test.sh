#!/usr/bin/env bash
# The Debian package of a build tree: cpack makes it, it holds exactly the program, the man page, the
# guide and the example, its control fields are filled in, and the program unpacked from it converts
# the shipped example as tests/e2e/example.out shows.
#
# Usage: deb_package_test.sh CPACK SOURCE_DIR BUILD_DIR VERSION
# Everything happens in a temporary directory of its own, so that runs in parallel do not meet.
set -euo pipefail
cpack=$1 src=$2 build=$3 version=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/stackgen_deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi
shopt -s nullglob
debs=("$work"/pkg/*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "FAIL: cpack made ${#debs[@]} .deb files instead of one: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
[ "$(basename "$deb")" = "stackgen_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "package file name $(basename "$deb")"

# Contents: exactly these files (directories aside), so that no test or benchmark program slips in.
expected=(
  ./usr/bin/stackgen
  ./usr/share/doc/stackgen/examples/model.txt
  ./usr/share/doc/stackgen/examples/stackgen.ctl
  ./usr/share/doc/stackgen/guide.md
  ./usr/share/man/man1/stackgen.1
)
for png in "$src"/docs/*.png; do expected+=("./usr/share/doc/stackgen/$(basename "$png")"); done
contents=$(dpkg-deb -c "$deb")
listed=$(awk '$1 !~ /^d/ { print $6 }' <<<"$contents" | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$listed" != "$wanted" ]; then
  fail "package contents differ from the expected files:"
  diff <(echo "$wanted") <(echo "$listed") >&2 || true
fi
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/stackgen$' <<<"$contents" ||
  fail "usr/bin/stackgen is not an executable owned by root"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = stackgen ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# The computed dependencies: none for a statically linked program, the C library's package for a
# dynamically linked one.
if file -L "$build/stackgen" | grep -q "static"; then
  [ -z "$(field Depends)" ] || fail "a static program has no Depends: '$(field Depends)'"
else
  [[ "$(field Depends)" == *libc6* ]] || fail "Depends does not name libc6: '$(field Depends)'"
fi

# The unpacked files are the project's own, and the program converts the shipped example.
root=$work/root
dpkg-deb -x "$deb" "$root"
docdir=$root/usr/share/doc/stackgen
for pair in "docs/stackgen.1:usr/share/man/man1/stackgen.1" "docs/guide.md:usr/share/doc/stackgen/guide.md" \
  "examples/stackgen.ctl:usr/share/doc/stackgen/examples/stackgen.ctl" \
  "examples/model.txt:usr/share/doc/stackgen/examples/model.txt"; do
  cmp -s "$src/${pair%%:*}" "$root/${pair#*:}" || fail "${pair#*:} differs from ${pair%%:*}"
done
mkdir "$work/run"
cp "$docdir"/examples/* "$work/run/"
status=0
printf '\n' >"$work/stdin"  # Enter at the prompt
(cd "$work/run" && "$root/usr/bin/stackgen" <"$work/stdin" >"$work/stdout" 2>"$work/stderr") || status=$?
[ "$status" -eq 0 ] || fail "the packaged program ended with status $status"
[ ! -s "$work/stderr" ] || fail "the packaged program wrote to standard error: $(cat "$work/stderr")"
prompt='Enter name of control file (cr=stackgen.ctl; ctl-brk to quit): '
[ "$(cat "$work/stdout"; echo x)" = "${prompt}x" ] || fail "standard output: '$(cat "$work/stdout")'"
cmp "$src/tests/e2e/example.out" "$work/run/stackgen.out" >&2 ||
  fail "stackgen.out of the packaged program differs from tests/e2e/example.out"
for f in stackgen.ctl model.txt; do
  cmp -s "$src/examples/$f" "$work/run/$f" || fail "the run changed $f"
done
left=$(cd "$work/run" && ls -A | sort | tr '\n' ' ')
[ "$left" = "model.txt stackgen.ctl stackgen.out " ] || fail "the run left these files: $left"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of $deb failed" >&2
  exit 1
fi
echo "$(basename "$deb"): contents, control fields and the example conversion as expected"
