# The user's alternative in Python: parse_qsl, one "name:  value" line a pair.
import sys
import urllib.parse

text = open(sys.argv[1], "rb").read().decode("latin-1")
out = sys.stdout.buffer
lines = [
    f"{name}:  {value}\n"
    for name, value in urllib.parse.parse_qsl(
        text, keep_blank_values=True, encoding="latin-1", max_num_fields=None
    )
]
out.write("".join(lines).encode("latin-1"))
