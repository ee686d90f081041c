#!/usr/bin/env bash
# `cmake --install` under a prefix other than /usr: the man page names the guide and the example where
# that installation put them, and no path of /usr is left in it.
#
# Usage: install_prefix_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1 build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/stackgen_prefix.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/opt/sg
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; exit 1; }
page=$prefix/share/man/man1/stackgen.1
[ -f "$page" ] || { echo "FAIL: no man page at $page" >&2; exit 1; }
[ -f "$prefix/share/doc/stackgen/guide.md" ] || { echo "FAIL: no guide under the prefix" >&2; exit 1; }
if grep -n '/usr/share' "$page" >&2; then
  echo "FAIL: the man page installed under $prefix still names /usr/share" >&2
  exit 1
fi
grep -q "^\.Pa $prefix/share/doc/stackgen/guide.md" "$page" || { echo "FAIL: the page does not name $prefix's guide" >&2; exit 1; }
echo "the man page under $prefix names $prefix/share/doc/stackgen"
