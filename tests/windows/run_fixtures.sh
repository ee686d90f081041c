#!/usr/bin/env bash
# Runs the Windows build of stackgen under wine64: every end-to-end fixture of tests/e2e/cases (as
# tests/e2e/end_to_end_test.cpp runs them with the Linux build) and those of tests/windows/cases
# (names with backslashes and drive letters, names in other letter case, names ending in a dot),
# the runs with names beyond ASCII and beyond 300 characters and with device names (generated here),
# and the checks of the platform file (system_check.exe, when it lies beside the program). ./test
# runs it.
#
# Usage: tests/windows/run_fixtures.sh [--zip PACKAGE] [--linux STACKGEN] [STACKGEN_EXE] [CASE...]
#   --zip PACKAGE  also check the package: exactly stackgen.exe, the guide with its pictures and the
#                  example in it, the program needs no DLL but the system's, and it converts the example
#   --linux STACKGEN  also run every mode on a model of 9999 layers with the Linux program and the
#                  Windows one, and compare what they write: the same bytes (standard output's line
#                  ends aside)
#   STACKGEN_EXE   default build-windows/stackgen.exe
#   CASE           names of cases (directories of tests/e2e/cases or tests/windows/cases;
#                  default: all of them). VERBOSE=1 shows what differs.
# Needs wine64 (scripts/setup installs it). WINEPREFIX defaults to a prefix beside the executable;
# the first run creates it (about ten seconds). One wineserver serves every run of the script.
#
# A fixture is a directory with
#   in/      the files the working directory holds before the run
#   stdin    what is typed at the console (absent: nothing, the console is at its end)
#   out/     every file the run creates or changes, with its exact bytes
#   stdout, stderr, status   what the run writes and its exit status (absent: empty, empty, 0)
#   run.bat  (tests/windows/cases only) a cmd script run in place of the program alone, as a user
#            types at cmd: `stackgen` there is the program under test; each check echoes what it
#            shows (`echo status %ERRORLEVEL%`), so that one script and one cmd hold several runs
# and the run passes when the streams and the status are the same to the byte and the working
# directory then holds exactly in/ with out/ laid over it. The one difference of Windows: standard
# output and standard error are text streams whose line end is CR LF there, so the expected stdout and
# stderr (written with LF, as Linux writes them) are compared with every LF turned into CR LF; a
# carriage return of carriage control stays a lone CR. The files' records end with CR LF everywhere. Each case runs in SCRATCH/NAME/work, and
# drive S: is SCRATCH, so a case may name its files as S:\NAME\work\...
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
zip=""
linux=""
while [ $# -gt 0 ]; do
  case "$1" in
    --zip) zip=$(realpath "$2"); shift 2 ;;
    --linux) linux=$(realpath "$2"); shift 2 ;;
    *) break ;;
  esac
done
exe=$(realpath "${1:-$here/build-windows/stackgen.exe}")
shift || true

# Fixtures that cannot mean on Windows what they mean on Linux, each with the reason. None so far:
# output_device_full names /dev/full, which wine reaches as Z:\dev\full, the Unix device, so the
# failed write is checked here too (on Windows the name is \dev\full on the current drive).
declare -A skip=()
# Notes printed with a passing case.
declare -A note=(
  [output_device_full]="/dev/full is the Unix device through wine's drive Z:"
  [output_is_model_link]="the Unix symbolic link, which wine follows"
)

wine_loader=${WINE:-/usr/lib/wine/wine64}
wineserver=${WINESERVER:-/usr/lib/wine/wineserver}
if [ ! -x "$wine_loader" ]; then
  echo "no wine64 loader at $wine_loader: install it with scripts/setup" >&2
  exit 2
fi
if [ ! -f "$exe" ]; then
  echo "no executable $exe: build it with cmake/mingw-w64-x86_64.cmake (see README.md)" >&2
  exit 2
fi
# Every program under a time limit, so that a run that hangs fails instead of stopping ./test.
wine=(timeout 300 "$wine_loader")
export WINEPREFIX=${WINEPREFIX:-$(dirname "$exe")/wineprefix}
export WINEDEBUG=-all
# Wine names the host's files in the character set of the locale: UTF-8 whatever the caller's
# environment says (a CI run may have no LANG at all), or the names beyond ASCII could not be made.
export LC_ALL=C.UTF-8
# No offer to install Mono or Gecko into the prefix, and no menu entries of it in the home directory.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# `stackgen` in a case's run.bat: the program under test, first on the path (wine's drive Z: is /).
export WINEPATH="Z:${exe%/*}"
WINEPATH=${WINEPATH//\//\\}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/stackgen_wine.XXXXXX")
started_server=0
cleanup() {
  rm -f "$WINEPREFIX/dosdevices/s:"
  [ "$started_server" = 1 ] && "$wineserver" -k 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# Create the prefix first, so that wine's own messages about it do not land in a run's stderr; then
# one persistent wineserver for every run (Debian's wrapper would end it after each program).
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  echo "creating the wine prefix $WINEPREFIX"
  "${wine[@]}" wineboot -i >/dev/null 2>&1
  "$wineserver" -w
fi
"$wineserver" -p </dev/null >/dev/null 2>&1 && started_server=1
ln -sfn "$scratch" "$WINEPREFIX/dosdevices/s:"

failed=0
passed=0
skipped=0
retried=0

# Status 1 with nothing on standard output and standard error: wine did not start the program (seen
# about once in a thousand runs on a loaded machine). stackgen never ends so: the prompt, a report or
# a diagnostic is always written, so the run is made once more (counted in the summary line).
never_started() {  # status stdout_file stderr_file
  [ "$1" = 1 ] && [ ! -s "$2" ] && [ ! -s "$3" ] || return 1
  retried=$((retried + 1))
  echo "RETRY: status 1 and no output: wine did not start the program" >&2
  return 0
}

# The checks of the platform file, once on files and pipes and once with a console (script(1) gives
# the program a terminal, which wine turns into a console).
check_exe=$(dirname "$exe")/system_check.exe
if [ -f "$check_exe" ]; then
  mkdir -p "$scratch/system_check/plain" "$scratch/system_check/console"
  if (cd "$scratch/system_check/plain" && "${wine[@]}" "$check_exe" </dev/null >"$scratch/system_check/out" 2>&1); then
    passed=$((passed + 1))
    echo "PASS system_check$(grep '^SKIP' "$scratch/system_check/out" | sed 's/^SKIP /; skipped: /' | tr -d '\n')"
  else
    failed=$((failed + 1))
    echo "FAIL system_check"
    sed 's/^/  /' "$scratch/system_check/out"
  fi
  if ! script -qec true /dev/null </dev/null >/dev/null 2>&1; then
    skipped=$((skipped + 1))
    echo "SKIP system_check --console: script(1) gets no terminal here"
  elif (cd "$scratch/system_check/console" &&
        script -qec "timeout --foreground 300 '$wine_loader' '$check_exe' --console" /dev/null </dev/null >/dev/null 2>&1); then
    passed=$((passed + 1))
    echo "PASS system_check --console"
  else
    failed=$((failed + 1))
    echo "FAIL system_check --console (run it on a terminal to see which check)"
  fi
fi

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for d in "$here"/tests/e2e/cases/*/ "$here"/tests/windows/cases/*/; do names+=("$(basename "$d")"); done
fi

for name in "${names[@]}"; do
  case_dir=$here/tests/e2e/cases/$name
  [ -d "$case_dir" ] || case_dir=$here/tests/windows/cases/$name
  if [ ! -d "$case_dir" ]; then
    failed=$((failed + 1))
    echo "FAIL $name: no such case"
    continue
  fi
  if [ -n "${skip[$name]:-}" ]; then
    skipped=$((skipped + 1))
    echo "SKIP $name: ${skip[$name]}"
    continue
  fi
  run=$scratch/$name
  mkdir -p "$run/work" "$run/expected" "$run/streams"
  if [ -d "$case_dir/in" ]; then
    cp -a "$case_dir/in/." "$run/work/"
    cp -a "$case_dir/in/." "$run/expected/"
  fi
  [ -d "$case_dir/out" ] && cp -a "$case_dir/out/." "$run/expected/"
  if [ -f "$case_dir/stdin" ]; then cp "$case_dir/stdin" "$run/streams/stdin"; else : >"$run/streams/stdin"; fi

  command=("$exe")
  if [ -f "$case_dir/run.bat" ]; then
    cp "$case_dir/run.bat" "$run/streams/run.bat"
    command=(cmd /c "S:\\$name\\streams\\run.bat")
  fi
  status=0
  (cd "$run/work" && "${wine[@]}" "${command[@]}" <"$run/streams/stdin" >"$run/streams/stdout" 2>"$run/streams/stderr") ||
    status=$?
  if never_started "$status" "$run/streams/stdout" "$run/streams/stderr"; then
    status=0
    (cd "$run/work" && "${wine[@]}" "${command[@]}" <"$run/streams/stdin" >"$run/streams/stdout" 2>"$run/streams/stderr") ||
      status=$?
  fi

  problems=()
  want_status=0
  [ -f "$case_dir/status" ] && want_status=$(tr -d '[:space:]' <"$case_dir/status")
  [ "$status" = "$want_status" ] || problems+=("status $status, expected $want_status")
  for stream in stdout stderr; do
    if [ -f "$case_dir/$stream" ]; then
      perl -pe 's/\n/\r\n/g' "$case_dir/$stream" >"$run/streams/$stream.expected"
      cmp -s "$run/streams/$stream.expected" "$run/streams/$stream" || problems+=("$stream differs")
    else
      [ ! -s "$run/streams/$stream" ] || problems+=("$stream is not empty")
    fi
  done
  diff -r --no-dereference "$run/expected" "$run/work" >"$run/streams/files.diff" 2>&1 ||
    problems+=("files differ")

  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
    echo "PASS $name${note[$name]:+ (${note[$name]})}"
  else
    failed=$((failed + 1))
    echo "FAIL $name: $(IFS=';'; echo "${problems[*]}")"
    if [ -n "${VERBOSE:-}" ]; then
      for stream in stdout stderr; do
        diff <(cat "$run/streams/$stream.expected" 2>/dev/null) "$run/streams/$stream" | sed "s/^/  $stream: /"
      done
      sed 's/^/  files: /' "$run/streams/files.diff"
    fi
  fi
done

# Names beyond ASCII and beyond 260 characters: each name of the table names a folder and the files
# in it. The control file is named on the command line and at the prompt (piped, in the console's
# input code page where it holds the name, else in UTF-8), the model and output files inside a
# control file (UTF-8, and code page 1252 where it holds the name); once in a short working folder
# and once in one about 255 characters deep (wine starts no program in a deeper one), where the
# model file's full name passes 300 characters and the control file and the picture lie deeper
# still. Each run converts the example; with the output named as the model in another spelling
# (other letter case, "/" for "\"), each is refused. Wine's ANSI code page is 1252 and the OEM code
# page, the one a process without a console takes for its input, 437.
prompt_text=$(perl -pe 's/\n/\r\n/g' "$here/tests/e2e/cases/worked/stdout")
refusal="The output file named in the control file is one of its input files (unit=98)."
names_table=("french|Données" "german|Müller-Straße" "greek|Πέτρα-Ωmega" "japanese|サイト" "emoji|Vulkan-🌋")

# The example's control file with the model-file and output-file entries given.
control_file() {  # model output
  MODEL=$1 OUTPUT=$2 awk 'NR == 3 { print ENVIRON["MODEL"]; next } NR == 5 { print ENVIRON["OUTPUT"]; next } { print }' \
    "$here/examples/stackgen.ctl"
}
# The text in the code page; status 1 when the code page lacks one of its characters.
in_code_page() { printf '%s' "$2" | iconv -f UTF-8 -t "$1" 2>/dev/null; }
bytes_of() { printf '%s' "$1" | wc -c; }
# The length of the Windows name of a file under the scratch folder, which is drive S:, in UTF-16
# units (an emoji is two).
windows_length() { echo $((3 + $(printf '%s' "${1#"$scratch"/}" | iconv -f UTF-8 -t UTF-16LE | wc -c) / 2)); }
# One run in a folder: names_run DIR STDIN ARG... -> $run_status, $run_dir/{stdout,stderr}.
names_run() {
  local dir=$1 input=$2
  shift 2
  run_status=0
  (cd "$dir" && "${wine[@]}" "$exe" "$@" <"$input" >"$run_dir/stdout" 2>"$run_dir/stderr") || run_status=$?
  if never_started "$run_status" "$run_dir/stdout" "$run_dir/stderr"; then
    run_status=0
    (cd "$dir" && "${wine[@]}" "$exe" "$@" <"$input" >"$run_dir/stdout" 2>"$run_dir/stderr") || run_status=$?
  fi
}
names_result() {  # label problem...
  local label=$1
  shift
  if [ $# -eq 0 ]; then
    passed=$((passed + 1))
    echo "PASS $group $label"
  else
    failed=$((failed + 1))
    echo "FAIL $group $label: $(IFS=';'; echo "$*")"
    [ -n "${VERBOSE:-}" ] && sed 's/^/  stderr: /' "$run_dir/stderr"
  fi
}
# A conversion: status 0, no diagnostic, the example's output, the stdout given.
expect_converted() {  # label output expected_stdout
  local problems=()
  [ "$run_status" = 0 ] || problems+=("status $run_status")
  [ ! -s "$run_dir/stderr" ] || problems+=("stderr: $(head -c 300 "$run_dir/stderr" | tr '\r\n' '  ')")
  cmp -s "$2" "$here/tests/e2e/example.out" || problems+=("the output differs from the example's")
  [ "$(cat "$run_dir/stdout")" = "$3" ] || problems+=("stdout differs")
  names_result "$1" "${problems[@]}"
}
# A refusal: status 8, the diagnostic, the model file unchanged.
expect_refused() {  # label model
  local problems=()
  [ "$run_status" = 8 ] || problems+=("status $run_status, expected 8")
  grep -qF "$refusal" "$run_dir/stderr" || problems+=("no refusal in stderr")
  cmp -s "$2" "$here/examples/model.txt" || problems+=("the model file changed")
  names_result "$1" "${problems[@]}"
}

group=names
names_root=$scratch/names
run_dir=$names_root/streams
mkdir -p "$run_dir"
: >"$run_dir/empty"
for entry in "${names_table[@]}"; do
  label=${entry%%|*}
  name=${entry#*|}
  upper=${name^^}
  # The file names inside the control file fill its 60 bytes: NAME\NAME-000...0.txt.
  pad=$(printf '%0*d' $((60 - 2 * $(bytes_of "$name") - 6)) 0)
  model_rel="$name\\$name-$pad.txt"
  output_rel="$name\\$name-$pad.out"
  spelled="$name/$upper-$pad.TXT"
  for depth in short deep; do
    top=$names_root/$label-$depth
    ctl_rel="$name\\$name.ctl"
    if [ "$depth" = deep ]; then
      while [ "$(windows_length "$top/$name-0123456789")" -le 250 ]; do top=$top/$name-0123456789; done
      top=$top/$(printf 'x%.0s' $(seq "$(windows_length "$top")" 253))
      ctl_rel="$name"
      while [ "$(windows_length "$top/$ctl_rel")" -le 310 ]; do ctl_rel="$ctl_rel\\$name-0123456789"; done
      ctl_rel="$ctl_rel\\$name.ctl"
    fi
    ctl_dir=$(dirname "$top/${ctl_rel//\\//}")
    mkdir -p "$top/$name" "$ctl_dir"
    model=$top/$name/$name-$pad.txt
    out=$top/$name/$name-$pad.out
    cp "$here/examples/model.txt" "$model"
    tag="$label $depth (model file $(windows_length "$model") characters)"
    # The control file named on the command line (deep in the folder) and at the prompt (within its
    # 60 characters).
    control_file "$model_rel" "$output_rel" >"$top/${ctl_rel//\\//}"
    control_file "$model_rel" "$output_rel" >"$top/$name/$name.ctl"
    names_run "$top" "$run_dir/empty" "$ctl_rel"
    expect_converted "$tag: on the command line" "$out" ""
    # A missing control file: its name in the diagnostic as the bytes the program made of the
    # argument, those of code page 1252 where it holds the name, else UTF-8.
    names_run "$top" "$run_dir/empty" "$name\\missing.ctl"
    shown=$(in_code_page CP1252 "$name\\missing.ctl") || shown="$name\\missing.ctl"
    if [ "$run_status" = 8 ] && [ "$(head -n 1 "$run_dir/stderr")" = "stackgen: $shown:"$'\r' ]; then
      names_result "$tag: a missing control file on the command line, named in the diagnostic"
    else
      names_result "$tag: a missing control file on the command line" "status $run_status, $(head -n 1 "$run_dir/stderr")"
    fi
    svg_rel=${ctl_rel%.ctl}.svg
    rm -f "$top/${svg_rel//\\//}"
    names_run "$top" "$run_dir/empty" --check --svg "$svg_rel" "$ctl_rel"
    if [ "$run_status" = 0 ] && [ -s "$top/${svg_rel//\\//}" ]; then
      names_result "$tag: --check --svg, the picture $(windows_length "$top/${svg_rel//\\//}") characters"
    else
      names_result "$tag: --check --svg" "status $run_status, no picture"
    fi
    code_page=CP437
    typed=$(in_code_page $code_page "$name\\$name.ctl") || code_page=UTF-8 typed=$name\\$name.ctl
    printf '%s\n' "$typed" >"$run_dir/stdin"
    rm -f "$out"
    names_run "$top" "$run_dir/stdin"
    expect_converted "$tag: at the prompt in $code_page" "$out" "$prompt_text"
    # The output named at the prompt (a blank output entry) as the model in another spelling.
    control_file "$model_rel" "" >"$top/$name/blank.ctl"
    printf '%s\n%s\n' "$(in_code_page $code_page "$name\\blank.ctl")" "$(in_code_page $code_page "$spelled")" \
      >"$run_dir/stdin"
    names_run "$top" "$run_dir/stdin"
    expect_refused "$tag: at the prompt in $code_page, the output the model in another spelling" "$model"
    # The names inside a control file of an ASCII name, in UTF-8 and in code page 1252.
    for code_page in UTF-8 CP1252; do
      # Code page 1252 holds the French and the German name only.
      in_code_page $code_page "$(control_file "$model_rel" "$output_rel")" >"$top/names.ctl" || continue
      rm -f "$out"
      names_run "$top" "$run_dir/empty" names.ctl
      expect_converted "$tag: in a control file in $code_page" "$out" ""
      # The check's report shows the names as the control file has them: a UTF-8 letter as it is, a
      # byte that is no UTF-8 (code page 1252's letters) escaped as \xHH, never raw.
      names_run "$top" "$run_dir/empty" --check names.ctl
      shown=$(in_code_page $code_page "$output_rel")
      if [ $code_page = CP1252 ]; then
        shown=$(printf '%s' "$shown" | perl -pe 's/([\x80-\xff])/sprintf("\\x%02x", ord($1))/ge')
      fi
      if grep -aqF "\"$shown\"" "$run_dir/stdout"; then
        names_result "$tag: --check shows the names' bytes in $code_page"
      else
        names_result "$tag: --check shows the names' bytes in $code_page" "not in the report"
      fi
      in_code_page $code_page "$(control_file "$model_rel" "$spelled")" >"$top/names.ctl"
      names_run "$top" "$run_dir/empty" names.ctl
      expect_refused "$tag: in a control file in $code_page, the output the model in another spelling" "$model"
    done
  done
done

# Typed at a real console (script(1) gives wine a terminal, which it makes a console; the keys are
# UTF-8 there): the name reaches the program through ReadConsoleW, whatever the console's code page.
if script -qec true /dev/null </dev/null >/dev/null 2>&1; then
  for name in Données サイト; do
    dir=$names_root/console-$name
    mkdir -p "$dir/$name"
    cp "$here/examples/model.txt" "$dir/$name/$name.txt"
    control_file "$name\\$name.txt" "$name\\$name.out" >"$dir/$name/$name.ctl"
    # The keys come once the console is up; script ends with the program.
    (cd "$dir" && { sleep 3; printf '%s\\%s.ctl\r' "$name" "$name"; sleep 6; } |
      script -qec "timeout --foreground 60 '$wine_loader' '$exe'; echo \"status \$?\"" /dev/null >"$run_dir/stdout" 2>&1)
    run_status=$(grep -ao 'status [0-9]*' "$run_dir/stdout" | tail -1 | cut -d' ' -f2)
    problems=()
    [ "$run_status" = 0 ] || problems+=("status ${run_status:-none}")
    cmp -s "$dir/$name/$name.out" "$here/tests/e2e/example.out" || problems+=("the output differs from the example's")
    : >"$run_dir/stderr"
    names_result "$name\\$name.ctl typed at a console" "${problems[@]}"
  done
  # Written to a console, a name shows as it was given, whatever the console's code page: the
  # program writes the characters (WriteConsoleW), which wine hands to the terminal in UTF-8. A name
  # 1252 holds (its bytes are 1252's) and one it does not (UTF-8 bytes), in a diagnostic and in a
  # summary line.
  dir=$names_root/console-write
  mkdir -p "$dir"
  # A terminal under wine on a loaded machine now and then loses the tail of a program's output when
  # the program ends (the pseudo-terminal closed before script has read it all): what the fixture
  # looks for is taken from up to three runs, the first that shows both lines.
  for name in "nosuch_Données" "nosuch_Ωmega_サイト"; do
    for attempt in 1 2 3; do
      (cd "$dir" && script -qec "timeout --foreground 60 '$wine_loader' '$exe' '$name.ctl'; timeout --foreground 60 '$wine_loader' '$exe' --summary '$name.ctl'" /dev/null </dev/null >"$run_dir/stdout" 2>&1)
      problems=()
      grep -aqF "stackgen: $name.ctl:" "$run_dir/stdout" || problems+=("no diagnostic naming $name.ctl in UTF-8")
      grep -aqF "$name.ctl,,," "$run_dir/stdout" || problems+=("no summary line naming $name.ctl in UTF-8")
      [ ${#problems[@]} -eq 0 ] && break
    done
    : >"$run_dir/stderr"
    [ ${#problems[@]} -eq 0 ] || cp "$run_dir/stdout" "$run_dir/stderr"
    names_result "$name.ctl written to a console as given" "${problems[@]}"
  done
else
  skipped=$((skipped + 1))
  echo "SKIP names typed at a console: script(1) gets no terminal here"
fi

# A control file in C:\...\Données\Ωmega\サイト\ named on the command line, its model file named in
# UTF-8 inside it by its full name; and the output named as the model in capitals.
c_top=$WINEPREFIX/drive_c/sg-$$
c_dir=$c_top/Données/Ωmega/サイト
win_dir="C:\\sg-$$\\Données\\Ωmega\\サイト"
mkdir -p "$c_dir"
cp "$here/examples/model.txt" "$c_dir/modèle.txt"
control_file "$win_dir\\modèle.txt" "$win_dir\\résultat.out" >"$c_dir/site.ctl"
names_run "$names_root" "$run_dir/empty" "$win_dir\\site.ctl"
expect_converted "C:\\...\\Données\\Ωmega\\サイト\\site.ctl on the command line" "$c_dir/résultat.out" ""
control_file "$win_dir\\modèle.txt" "$win_dir\\.\\MODÈLE.TXT" >"$c_dir/site.ctl"
names_run "$names_root" "$run_dir/empty" "$win_dir\\site.ctl"
expect_refused "C:\\...\\Données\\Ωmega\\サイト\\site.ctl, the output the model as .\\MODÈLE.TXT" "$c_dir/modèle.txt"
rm -rf "$c_top"

# The devices as the output file under --check: the console (CON, con.out, CONOUT$, which no
# console stands behind here), NUL and AUX, in any letter case and with an extension, are devices a
# run would write to, as Windows has them; never an error of stat.
group=devices
for device in CON con.out CONOUT\$ conin\$ NUL nul.txt AUX Aux.dat; do
  dir=$names_root/device
  mkdir -p "$dir"
  cp "$here/examples/model.txt" "$dir/model.txt"
  control_file model.txt "$device" >"$dir/device.ctl"
  names_run "$dir" "$run_dir/empty" --check device.ctl
  problems=()
  [ "$run_status" = 0 ] || problems+=("status $run_status")
  grep -q "output file $device: not written by the check; a run overwrites it" "$run_dir/stdout" ||
    problems+=("stdout: $(grep -a 'errno\|output file' "$run_dir/stdout" | head -2 | tr '\r\n' '  ')")
  names_result "--check with the output $device" "${problems[@]}"
done

# An interrupt while a replacement is being written: the run waits at the prompt for the model
# file's name (a blank entry) with the output's replacement open beside the old output. Wine makes
# SIGINT Ctrl-C (a console control event) for the program; the handler removes the replacement and
# ends the run as Ctrl-C does (STATUS_CONTROL_C_EXIT, 0xC000013A: 58 as a Unix status). The old
# output stays as it was.
group=interrupt
dir=$scratch/interrupt
mkdir -p "$dir"
run_dir=$dir
cp "$here/examples/model.txt" "$dir/"
control_file "" stackgen.out >"$dir/blank.ctl"
printf 'old output\r\n' >"$dir/stackgen.out"
mkfifo "$dir/stdin"
(cd "$dir" && exec "${wine[@]}" "$exe" blank.ctl <stdin >stdout 2>stderr) &
interrupted=$!
exec 7>"$dir/stdin"  # the prompt's input, open until the run has ended
for _ in $(seq 200); do [ -e "$dir/stackgen.out.stackgen-1.tmp" ] && break; sleep 0.1; done
problems=()
if [ -e "$dir/stackgen.out.stackgen-1.tmp" ]; then
  wine_pid=$(pgrep -P "$interrupted" -f stackgen.exe | head -1)
  kill -INT "${wine_pid:-$interrupted}"
  run_status=0
  wait "$interrupted" || run_status=$?
  [ "$run_status" = 58 ] || problems+=("status $run_status, expected 58 (Ctrl-C)")
  [ ! -e "$dir/stackgen.out.stackgen-1.tmp" ] || problems+=("the replacement is left")
  [ "$(cat "$dir/stackgen.out")" = $'old output\r' ] || problems+=("the old output changed")
else
  problems+=("no replacement appeared at the prompt")
  kill "$interrupted" 2>/dev/null
  wait "$interrupted"
fi
exec 7>&-
names_result "Ctrl-C (SIGINT through wine) at the prompt removes the replacement of the output" "${problems[@]}"

# Every mode on 9999 layers, by the Linux program and the Windows one: the same bytes in every file
# and on standard output (whose lines end with CR LF on Windows). The model's values vary with the
# layer, as in tests/support/generated_model.h, so that the figures, the picture's axes and ticks,
# the table's digits and the JSON's numbers take many values; one cmd script holds the Windows runs.
if [ -n "$linux" ]; then
  group=linux
  same=$scratch/same
  mkdir -p "$same/linux" "$same/windows"
  awk 'BEGIN {
    printf "Site B: many layers\nHalfspace Vs, density      2.500      2.400 third value (cols 81-86):             30.0\n"
    printf "\nLayers above the halfspace\nNumber of layers:                %4d\nlayer  material\n", 9999
    for (i = 1; i <= 9999; i++)
      printf "%5d  %-50s%-10s%10.1f %10.3f %10.2f %10.1f\n", i, "silty sand", "0.0", 4.0 + i % 7,
             0.18 + (i % 13) / 100.0, 1.8 + (i % 5) / 10.0, 10.0 + i % 11
  }' >"$same/big.txt"
  control_file big.txt big.out >"$same/big.ctl"
  modes=("convert|big.ctl"
         "check|--check --svg big.svg --table big.csv big.ctl"
         "json|--check --json --vs-depth 5,12.5,100 --fmax 12.5 big.ctl"
         "summary|--summary --vs-depth 5,12.5,100 --fmax 25 big.ctl"
         "strict|--strict big.ctl"
         "from_table|--from-table big.csv back.txt --control back.ctl")
  for side in linux windows; do
    cp "$same/big.txt" "$same/big.ctl" "$same/$side/"
    printf '@echo off\r\n' >"$same/$side/run.bat"
  done
  for mode in "${modes[@]}"; do
    label=${mode%%|*}
    read -ra args <<<"${mode#*|}"
    (cd "$same/linux" && "$linux" "${args[@]}" >"$label.stdout" 2>"$label.stderr"; echo "status $?" >"$label.status")
    printf 'stackgen %s > %s.stdout 2> %s.stderr\r\n> %s.status echo status %%ERRORLEVEL%%\r\n' \
      "${mode#*|}" "$label" "$label" "$label" >>"$same/windows/run.bat"
  done
  printf 'exit /b 0\r\n' >>"$same/windows/run.bat"
  (cd "$same/windows" && "${wine[@]}" cmd /c "S:\\same\\windows\\run.bat" </dev/null >/dev/null 2>&1)
  for f in "$same"/windows/*.stdout "$same"/windows/*.stderr "$same"/windows/*.status; do
    perl -pi -e 's/\r\n/\n/g' "$f"
  done
  rm "$same/windows/run.bat" "$same/linux/run.bat"
  run_dir=$same
  : >"$same/stderr"
  problems=()
  for f in $(cd "$same/linux" && ls); do
    if [ ! -f "$same/windows/$f" ]; then
      problems+=("$f not written under Windows")
    elif ! cmp -s "$same/linux/$f" "$same/windows/$f"; then
      problems+=("$f differs ($(cmp "$same/linux/$f" "$same/windows/$f" 2>&1 | sed 's/.*differ: //'))")
      [ -n "${VERBOSE:-}" ] && diff "$same/linux/$f" "$same/windows/$f" | head -10 >>"$same/stderr"
    fi
  done
  names_result "9999 layers, every mode: the model, output, picture, table, reports and statuses the same as on Linux ($(cd "$same/linux" && ls | wc -l) files)" "${problems[@]}"
fi

# The package: its files, the program's imports, and the example converted by the program from it.
if [ -n "$zip" ]; then
  problems=()
  version=$(basename "$zip" | sed -n 's/^stackgen-\(.*\)-win64\.zip$/\1/p')
  top=stackgen-$version-win64
  expected=("$top/stackgen.exe" "$top/guide.md" "$top/examples/" "$top/examples/stackgen.ctl"
            "$top/examples/model.txt")
  for png in "$here"/docs/*.png; do [ -e "$png" ] && expected+=("$top/$(basename "$png")"); done
  listed=$(cmake -E tar tf "$zip" | sort)
  want=$(printf '%s\n' "${expected[@]}" | sort)
  [ "$listed" = "$want" ] || problems+=("holds $(echo "$listed" | tr '\n' ' ')")
  unpacked=$scratch/package
  mkdir -p "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "$zip")
  pkg_exe=$unpacked/$top/stackgen.exe
  # Only DLLs of the system itself: no runtime of the compiler beside the program.
  dlls=$(x86_64-w64-mingw32-objdump -p "$pkg_exe" 2>/dev/null | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
  [ -n "$dlls" ] || problems+=("no imports read from stackgen.exe")
  for dll in $dlls; do
    case "${dll,,}" in
      kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll) ;;
      *) problems+=("needs $dll") ;;
    esac
  done
  for f in guide.md examples/stackgen.ctl examples/model.txt; do
    src=$here/docs/$f
    [ "$f" = guide.md ] || src=$here/$f
    cmp -s "$src" "$unpacked/$top/$f" || problems+=("$f differs from the source tree")
  done
  work=$unpacked/$top/examples
  (cd "$work" && printf '\n' | "${wine[@]}" "$pkg_exe" >"$unpacked/stdout" 2>"$unpacked/stderr") ||
    problems+=("the example's run ended with status $?")
  cmp -s "$unpacked/stdout" "$here/tests/e2e/cases/worked/stdout" || problems+=("the example's stdout differs")
  [ ! -s "$unpacked/stderr" ] || problems+=("the example's stderr is not empty")
  cmp -s "$work/stackgen.out" "$here/tests/e2e/example.out" || problems+=("the example's output differs")
  # The guide in the package tells a Windows user what the program writes there: its summary of the
  # example as the program writes it, and the line ends of standard output, CR LF.
  guide=$unpacked/$top/guide.md
  (cd "$work" && "${wine[@]}" "$pkg_exe" --summary stackgen.ctl >"$unpacked/summary" 2>&1)
  sed -n '/^file,layers,H_m/{p;n;p}' "$guide" | perl -pe 's/\n/\r\n/' | cmp -s - "$unpacked/summary" ||
    problems+=("the guide's summary of the example is not what the program writes")
  windows_section=$(sed -n '/^## On Windows/,/^## /p' "$guide")  # whole: grep -q would cut sed's pipe
  [[ $windows_section == *"lines with CR LF"* ]] ||
    problems+=("the guide's Windows section does not say that standard output's lines end with CR LF")
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
    echo "PASS package $(basename "$zip") (imports: $(echo $dlls))"
  else
    failed=$((failed + 1))
    echo "FAIL package $(basename "$zip"): $(IFS=';'; echo "${problems[*]}")"
  fi
fi

# --vary: a suite's realisations are the same bytes on Windows, those of
# tests/e2e/cli_cases/vary_example_seed_7 (the model, control and output files, suite.csv and
# suite.svg of three realisations of the example, seed 7).
vary_case=$here/tests/e2e/cli_cases/vary_example_seed_7
if [ -d "$vary_case" ]; then
  run=$scratch/vary_example_seed_7
  mkdir -p "$run/work"
  cp -a "$vary_case/in/." "$run/work/"
  mapfile -t vary_args <"$vary_case/args"
  (cd "$run/work" && "${wine[@]}" "$exe" "${vary_args[@]}" >"$run/stdout" 2>"$run/stderr") </dev/null
  vary_status=$?
  problems=()
  [ "$vary_status" = 0 ] || problems+=("status $vary_status")
  diff -r "$vary_case/out/stackgen-suite" "$run/work/stackgen-suite" >/dev/null 2>&1 || problems+=("files differ")
  cmp -s <(perl -pe 's/\n/\r\n/g' "$vary_case/stdout") "$run/stdout" || problems+=("stdout differs")
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
    echo "PASS vary_example_seed_7 (the Linux suite's bytes)"
  else
    failed=$((failed + 1))
    echo "FAIL vary_example_seed_7: $(IFS=';'; echo "${problems[*]}")"
  fi
fi

echo "windows: $passed passed, $failed failed, $skipped skipped$([ "$retried" = 0 ] || echo ", $retried runs made again (wine did not start them)")"
[ "$failed" -eq 0 ]
