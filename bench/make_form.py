# Writes a generated form text: FIELDS fields of about SIZE bytes in all, values
# of words joined by "+", with escapes as browsers send them (punctuation, line
# breaks, UTF-8 letters), so decoding does real work.
#   make_form.py SIZE FIELDS > form.txt
import random
import sys

size, fields = int(sys.argv[1]), int(sys.argv[2])
rng = random.Random(2026)
words = ["form", "value", "the", "quick", "brown", "fox", "order", "Sorvane", "ticket",
         "caf%C3%A9", "na%C3%AFve", "%22quoted%22", "a%26b", "x%3Dy", "100%25", "%2C", "%0D%0A"]
per_field = max(1, size // fields)
out = sys.stdout
for i in range(fields):
    name = f"field{i}"
    value = []
    length = len(name) + 1
    while length < per_field - 1:
        word = rng.choice(words)
        value.append(word)
        length += len(word) + 1
    out.write(("&" if i else "") + name + "=" + "+".join(value))
