#!/usr/bin/env bash
# Runs every end-to-end fixture of tests/driver/cases with the Windows build of stackgen under wine64,
# as tests/driver/end_to_end_test.cpp runs them with the Linux build. A skeleton for the coming
# Windows port: not part of ./test or CI yet.
#
# Usage: tests/windows/run_fixtures.sh [STACKGEN_EXE] [CASE...]
#   STACKGEN_EXE  default build-windows/stackgen.exe
#   CASE          names of directories under tests/driver/cases (default: all of them)
# Needs wine64 (STACKGEN_SETUP_WINDOWS=1 scripts/setup). WINEPREFIX defaults to a prefix beside the
# executable; the first start creates it, which takes about ten seconds.
#
# A fixture is a directory with
#   in/      the files the working directory holds before the run
#   stdin    what is typed at the console (absent: nothing, the console is at its end)
#   out/     every file the run creates or changes, with its exact bytes
#   stdout, stderr, status   what the run writes and its exit status (absent: empty, empty, 0)
# and the run passes when the streams and the status are the same to the byte and the working
# directory then holds exactly in/ with out/ laid over it.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(realpath "${1:-$here/build-windows/stackgen.exe}")
shift || true
cases_dir=$here/tests/driver/cases

wine=${WINE:-/usr/lib/wine/wine64}
if [ ! -x "$wine" ]; then
  echo "no wine64 loader at $wine: install it with STACKGEN_SETUP_WINDOWS=1 scripts/setup" >&2
  exit 2
fi
if [ ! -f "$exe" ]; then
  echo "no executable $exe: build it with cmake/mingw-w64-x86_64.cmake (see README.md)" >&2
  exit 2
fi
export WINEPREFIX=${WINEPREFIX:-$(dirname "$exe")/wineprefix}
export WINEDEBUG=-all
# Create the prefix first, so that wine's own messages about it do not land in a run's stderr.
[ -d "$WINEPREFIX" ] || "$wine" wineboot -i >/dev/null 2>&1

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for d in "$cases_dir"/*/; do names+=("$(basename "$d")"); done
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/stackgen_wine.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0
for name in "${names[@]}"; do
  case_dir=$cases_dir/$name
  run=$scratch/$name
  mkdir -p "$run/work" "$run/expected" "$run/streams"
  if [ -d "$case_dir/in" ]; then
    cp -a "$case_dir/in/." "$run/work/"
    cp -a "$case_dir/in/." "$run/expected/"
  fi
  [ -d "$case_dir/out" ] && cp -a "$case_dir/out/." "$run/expected/"
  if [ -f "$case_dir/stdin" ]; then cp "$case_dir/stdin" "$run/streams/stdin"; else : >"$run/streams/stdin"; fi

  status=0
  (cd "$run/work" && "$wine" "$exe" <"$run/streams/stdin" >"$run/streams/stdout" 2>"$run/streams/stderr") ||
    status=$?

  problems=()
  want_status=0
  [ -f "$case_dir/status" ] && want_status=$(tr -d '[:space:]' <"$case_dir/status")
  [ "$status" = "$want_status" ] || problems+=("status $status, expected $want_status")
  for stream in stdout stderr; do
    if [ -f "$case_dir/$stream" ]; then
      cmp -s "$case_dir/$stream" "$run/streams/$stream" || problems+=("$stream differs")
    else
      [ ! -s "$run/streams/$stream" ] || problems+=("$stream is not empty")
    fi
  done
  diff -r --no-dereference "$run/expected" "$run/work" >"$run/streams/files.diff" 2>&1 ||
    problems+=("files differ")

  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
    echo "PASS $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name: $(IFS=';'; echo "${problems[*]}")"
    if [ -n "${VERBOSE:-}" ]; then
      for stream in stdout stderr; do
        diff <(cat "$case_dir/$stream" 2>/dev/null) "$run/streams/$stream" | sed "s/^/  $stream: /"
      done
      sed 's/^/  files: /' "$run/streams/files.diff"
    fi
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
