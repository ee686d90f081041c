"""The JSON report and the summary, read back by Python's own json and csv modules.

usage: check_json_check.py STACKGEN SOURCE_DIR

1. Every check_* case of tests/e2e/cli_cases, run with --check and with --check --json: each
   document parses, has the version, and its warnings (file:line:column: text), stop and status are
   the text report's.
2. Titles holding every byte value but CR and LF: the entries' values decode to the titles' bytes as
   UTF-8 with U+FFFD for each maximal invalid subsequence.
3. --summary over a folder of control files: a header and one parseable line per file, whose
   warnings and status are the JSON report's, its figures empty where the units are suspect.
Exit 1 on the first mismatches, naming them."""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile

stackgen, source = sys.argv[1], sys.argv[2]
cases = os.path.join(source, "tests", "e2e", "cli_cases")
failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what, file=sys.stderr)


def run(cwd, args):
    p = subprocess.run([stackgen] + args, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True)
    return p.returncode, p.stdout


def text_reports(out):
    """The warnings, stop line and status of each text report, in order."""
    reports, current, left, stop_next = [], None, 0, False
    for raw in out.split(b"\n"):
        line = raw.decode("utf-8", "replace")
        if raw.startswith(b"check of "):
            current = {"warnings": [], "stop": None, "status": None}
            reports.append(current)
        elif left > 0:
            current["warnings"].append(line)
            left -= 1
        elif stop_next:
            current["stop"], stop_next = line, False
        elif raw.startswith(b"warnings: "):
            left = int(raw.split(b" ")[1])
        elif raw == b"the conversion would stop:":
            stop_next = True
        elif raw.startswith(b"status "):
            current["status"] = int(raw.split(b" ")[1])
    return reports


def line_text(w):
    return "%s:%d:%d: %s" % (w["file"], w["line"], w["column"], w["text"]) if w["line"] else w["file"] + ": " + w["text"]


def documents(out, where):
    docs = []
    for n, line in enumerate(out.split(b"\n")[:-1], 1):
        try:
            docs.append(json.loads(line.decode("utf-8")))
        except ValueError as e:
            fail("%s: line %d is no JSON: %s" % (where, n, e))
    return docs


# 1. The JSON report against the text report, case by case.
checked = 0
for name in sorted(os.listdir(cases)):
    if not name.startswith("check_"):
        continue
    with open(os.path.join(cases, name, "args")) as f:
        args = [a for a in f.read().split("\n") if a and a != "--json"]
    with tempfile.TemporaryDirectory() as work:
        if os.path.isdir(os.path.join(cases, name, "in")):  # none: an empty folder
            shutil.copytree(os.path.join(cases, name, "in"), work, dirs_exist_ok=True)
        text_status, text = run(work, args)
        json_status, out = run(work, args + ["--json"])
    texts, docs = text_reports(text), documents(out, name)
    if text_status != json_status:
        fail("%s: status %d with --json, %d without" % (name, json_status, text_status))
    if len(texts) != len(docs):
        fail("%s: %d JSON documents for %d reports" % (name, len(docs), len(texts)))
    for t, d in zip(texts, docs):
        if d.get("version") != 1:
            fail("%s: version %r" % (name, d.get("version")))
        got = [line_text(w) for w in d["warnings"]]
        if got != t["warnings"]:
            fail("%s: JSON warnings %r, the text's %r" % (name, got, t["warnings"]))
        if any(not w["code"] for w in d["warnings"]):
            fail("%s: a warning without a code: %r" % (name, d["warnings"]))
        stop = line_text(d["stop"]) if d["stop"] else None
        if stop != t["stop"] or d["status"] != t["status"]:
            fail("%s: stop %r status %r, the text's %r %r" % (name, stop, d["status"], t["stop"], t["status"]))
        if (d["site"] is None) != (d["stop"] is not None):
            fail("%s: site %r with stop %r" % (name, d["site"] is not None, d["stop"]))
    checked += len(docs)

# 2. Titles with every byte value (CR and LF end a record), 78 at a time between two letters.
example = os.path.join(source, "examples")
with open(os.path.join(example, "stackgen.ctl"), "rb") as f:
    control = f.read().split(b"\n")
values = [b for b in range(256) if b not in (10, 13)]
chunks = [bytes(values[i:i + 78]) for i in range(0, len(values), 78)]
titles = 0
with tempfile.TemporaryDirectory() as work:
    shutil.copy(os.path.join(example, "model.txt"), work)
    names = []
    for k in range(0, len(chunks), 2):
        lines = list(control)
        lines[7] = b"T" + chunks[k] + b"Z"
        lines[9] = b"T" + (chunks[k + 1] if k + 1 < len(chunks) else b"") + b"Z"
        name = "bytes%d.ctl" % k
        with open(os.path.join(work, name), "wb") as f:
            f.write(b"\n".join(lines))
        names.append((name, lines[7], lines[9]))
    status, out = run(work, ["--check", "--json"] + [n for n, _, _ in names])
    docs = documents(out, "titles")
    if len(docs) != len(names):
        fail("titles: %d documents for %d files" % (len(docs), len(names)))
    for (name, first, second), d in zip(names, docs):
        got = [e["value"] for e in d["entries"] if e["field"] in ("first title", "second title")]
        want = [first.decode("utf-8", "replace"), second.decode("utf-8", "replace")]
        if got != want:
            fail("%s: titles %r, want %r" % (name, got, want))
        titles += len(got)

# 3. The summary over a folder of control files.
project = os.path.join(cases, "summary_of_a_project", "in")
files = sorted(n for n in os.listdir(project) if n.endswith(".ctl"))
with tempfile.TemporaryDirectory() as work:
    shutil.copytree(project, work, dirs_exist_ok=True)
    _, summary = run(work, ["--summary"] + files)
    _, out = run(work, ["--check", "--json"] + files)
rows = list(csv.reader(io.StringIO(summary.decode("utf-8"), newline="")))
docs = documents(out, "summary")
if rows[0][:2] != ["file", "layers"] or len(rows) != len(files) + 1:
    fail("summary: %r" % rows)
for row, d, name in zip(rows[1:], docs, files):
    if len(row) != len(rows[0]) or row[0] != name:
        fail("summary of %s: %r" % (name, row))
    elif int(row[-2]) != len(d["warnings"]) or int(row[-1]) != d["status"]:
        fail("summary of %s: warnings %s status %s, the JSON's %d %d" % (name, row[-2], row[-1], len(d["warnings"]), d["status"]))
    elif d["site"] is not None and d["site"]["units"]["trusted"] and row[2] == "":
        fail("summary of %s: no H" % name)
    elif d["site"] is not None and not d["site"]["units"]["trusted"] and (row[-3] != "suspect" or any(row[2:-3])):
        fail("summary of %s: units suspect, yet figures: %r" % (name, row))

print("%d JSON reports against their text, %d titles of every byte, %d summary lines; %d wrong"
      % (checked, titles, len(rows) - 1, len(failures)))
sys.exit(1 if failures else 0)
