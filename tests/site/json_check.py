"""With --documents FILE: parses each line of FILE as one JSON document (JSON Lines) and writes it
back sorted, one per line, so that the caller can compare. Otherwise: parses the JSON strings json_test.cpp wrote, one per line as HEX<tab>JSON, with Python's own json
module, and checks each decodes to the input bytes decoded as UTF-8 with U+FFFD for each maximal
invalid subsequence (Python's "replace" error handler follows the Unicode recommendation). Exit 1 on
the first mismatches, naming them."""
import json
import sys

if sys.argv[1] == "--documents":
    with open(sys.argv[2], "rb") as f:
        for line in f:
            print(json.dumps(json.loads(line.decode("utf-8")), sort_keys=True))
    sys.exit(0)

bad = 0
with open(sys.argv[1], "rb") as f:
    for number, line in enumerate(f, 1):
        hex_bytes, text = line.rstrip(b"\n").split(b"\t", 1)
        want = bytes.fromhex(hex_bytes.decode()).decode("utf-8", "replace")
        try:
            got = json.loads(text.decode("utf-8"))  # a JSON text must be UTF-8
        except ValueError as e:
            got = "not JSON: %s" % e
        if got != want:
            bad += 1
            if bad <= 10:
                print("line %d: input %s gave %r, want %r" % (number, hex_bytes.decode(), got, want), file=sys.stderr)
print("%d strings checked, %d wrong" % (number, bad))
sys.exit(1 if bad else 0)
