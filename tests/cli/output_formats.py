#!/usr/bin/env python3
"""sorvane-cook's outputs for scripts, read back by the readers that scripts
use: Python's json (and jq) for --json, awk for --lines and --tab --header,
the shell for --get. Each text of the table gives its variables, name and
value as bytes, and the notes that end its output.
  output_formats.py TOOL [EMULATOR...]
"""
import base64
import os
import subprocess
import sys
import tempfile
import urllib.parse

tool = os.path.realpath(sys.argv[1])
emulator = sys.argv[2:]
run_tool = emulator + [tool]
emulated = bool(emulator)  # Wine: arguments pass through UTF-16, so only UTF-8 ones


def multipart(*parts):
    body = b""
    for headers, content in parts:
        body += b"--XyZ\r\n" + b"".join(h + b"\r\n" for h in headers) + b"\r\n" + content + b"\r\n"
    return body + b"--XyZ--\r\n"


LONG_MESSAGE = b"Pressing Send on the contact form shows a blank page, and nothing arrives"
CASES = [
    ("plain", b"a=1&b=hello+world%21", [(b"a", b"1"), (b"b", b"hello world!")], []),
    ("UTF-8", b"city=Z%C3%BCrich&%E5%90%8D=%F0%9F%98%80",
     [(b"city", "Zürich".encode()), ("名".encode(), "😀".encode())], []),
    ("invalid bytes",
     b"bad=%FF%FEx&%C3=%E2%82&s=%ED%A0%80&o=%C0%AF&t=%F4%90%80%80&e=caf%E9",
     [(b"bad", b"\xff\xfex"), (b"\xc3", b"\xe2\x82"), (b"s", b"\xed\xa0\x80"),
      (b"o", b"\xc0\xaf"), (b"t", b"\xf4\x90\x80\x80"), (b"e", b"caf\xe9")], []),
    ("TABs, line feeds and backslashes in values",
     b"note=one%09two%0Athree%0D%0Afour%5Cfive&n%0Aame=%5Cn",
     [(b"note", b"one\ttwo\nthree\r\nfour\\five"), (b"n\name", b"\\n")], []),
    ("quotes and control bytes", b"say=%22hi%22+%5C+%01%08%0C%1F%7F",
     [(b"say", b'"hi" \\ \x01\x08\x0c\x1f\x7f')], []),
    ("empty names and values", b"=v&&=&x",
     [(b"", b"v"), (b"", b""), (b"", b""), (b"x", b"")], []),
    ("duplicates", b"q=1&q=2&r=3&q=",
     [(b"q", b"1"), (b"q", b"2"), (b"r", b"3"), (b"q", b"")], []),
    ("a value that the listing wraps", b"message=" + LONG_MESSAGE.replace(b" ", b"+") + b"&x=1",
     [(b"message", LONG_MESSAGE), (b"x", b"1")], []),
    ("a URL", b"https://shop.example/search?q=tea+cups&page=2#results\n",
     [(b"q", b"tea cups"), (b"page", b"2")], []),
    ("a request",
     b"POST /order?src=mail HTTP/1.1\r\nHost: shop.example\r\n"
     b"Content-Type: application/x-www-form-urlencoded\r\n\r\nitem=42&note=a+b",
     [(b"src", b"mail"), (b"item", b"42"), (b"note", b"a b")], []),
    ("a request with a body of another type",
     b"POST /order?src=mail HTTP/1.1\r\nContent-Type: application/json\r\n\r\n{\"item\": 42}",
     [(b"src", b"mail")], [b"body not cooked: application/json"]),
    ("a multipart body",
     multipart(([b'Content-Disposition: form-data; name="title"'], b"Holiday\tphotos"),
               ([b'Content-Disposition: form-data; name="note"'], b"ring twice\r\nat the door"),
               ([b'Content-Disposition: form-data; name="photo"; filename="me.png"',
                 b"Content-Type: image/png"], b"\x89PNG\r\n\x1a\n\x00\x00")),
     [(b"title", b"Holiday\tphotos"), (b"note", b"ring twice\r\nat the door"),
      (b"photo", b'(file "me.png", image/png, 10 bytes)')], []),
    ("a multipart body cut short",
     b'--XyZ\r\nContent-Disposition: form-data; name="a"\r\n\r\n1\r\n--XyZ\r\n'
     b'Content-Disposition: form-data; name="b"\r\n\r\n2',
     [(b"a", b"1"), (b"b", b"2")], [b"body cut short: no closing boundary"]),
    ("an empty text", b"", [], []),
]


def long_case():
    """Long enough to be read and decoded on several threads: the pairs are
    what parse_qsl gives, which reads such a text (no empty piece, no white
    space, escapes of two hexadecimal digits) as the tool does."""
    words = ["form", "caf%C3%A9", "%FF", "a%26b", "x%3Dy", "%0D%0A", "%09", "%5C", "%22", "+"]
    pieces = []
    size = 0
    i = 0
    while size < 3 * 1024 * 1024:
        value = "+".join(words[(i * 7 + k) % len(words)] for k in range(i % 150))
        piece = f"f{i % 400}={value}"
        pieces.append(piece)
        size += len(piece) + 1
        i += 1
    text = "&".join(pieces)
    pairs = [(n.encode("latin-1"), v.encode("latin-1")) for n, v in
             urllib.parse.parse_qsl(text, keep_blank_values=True, encoding="latin-1",
                                    max_num_fields=None)]
    return ("a long text", text.encode(), pairs, [])


failed = 0
passed = 0


def verdict(name, why):
    global failed, passed
    if why:
        failed += 1
        print(f"FAILED  {name}: {why}"[:2000])
    else:
        passed += 1
        print(f"ok      {name}")


def cook(path, *options, env=None):
    return subprocess.run(run_tool + list(options) + [path], capture_output=True, env=env)


def expected_text(raw):
    return raw.decode("utf-8", "replace")


def utf8(raw):
    try:
        raw.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def check_json(label, path, pairs, notes):
    done = cook(path, "--json")
    why = ""
    if done.returncode != 0 or done.stderr:
        why += f" status {done.returncode}, {done.stderr[:200]!r};"
    try:
        objects = __import__("json").loads(done.stdout.decode("utf-8"))
    except ValueError as error:
        verdict(f"--json: {label}", f"{why} not JSON: {error}")
        return
    lines = done.stdout.split(b"\n")
    if len(lines) != len(objects) + (3 if objects else 2):
        why += f" {len(lines)} lines for {len(objects)} objects, not one object a line;"
    wanted = []
    for name, value in pairs:
        item = {"name": expected_text(name), "value": expected_text(value)}
        if not utf8(name):
            item["name_bytes"] = base64.b64encode(name).decode()
        if not utf8(value):
            item["value_bytes"] = base64.b64encode(value).decode()
        wanted.append(item)
    wanted += [{"note": note.decode()} for note in notes]
    if objects != wanted:
        why += f" read back {objects!r}"[:600] + f", wanted {wanted!r}"[:600] + ";"
    for item in objects:
        for key in ("name", "value"):
            if key + "_bytes" in item and base64.b64decode(item[key + "_bytes"]) == b"":
                why += f" empty {key}_bytes;"
    verdict(f"--json: {label}", why)


def check_json_inside(label, path):
    """--inside adds to each variable's object, and only there, what its value
    holds; the rest reads as --json alone gives it."""
    json = __import__("json")
    plain = json.loads(cook(path, "--json").stdout.decode("utf-8"))
    done = cook(path, "--json", "--inside")
    why = f" status {done.returncode}, {done.stderr[:200]!r};" if done.returncode else ""
    try:
        objects = json.loads(done.stdout.decode("utf-8"))
    except ValueError as error:
        verdict(f"--json --inside: {label}", f"{why} not JSON: {error}")
        return
    if len(done.stdout.split(b"\n")) != len(objects) + (3 if objects else 2):
        why += " not one object a line;"
    for got, wanted in zip(objects, plain):
        inside = got.pop("inside", None)
        if "note" in wanted and inside is not None:
            why += f" a note with an inside member: {inside!r};"
        if "note" not in wanted and not isinstance(inside, list):
            why += f" no inside list for {wanted!r}"[:200] + ";"
    if objects != plain:
        why += f" without inside, read back {objects!r}"[:400] + f", wanted {plain!r}"[:400] + ";"
    verdict(f"--json --inside: {label}", why)


JWT = ("eyJhbGciOiJSUzI1NiIsImtpZCI6ImsxIn0.eyJzdWIiOiIyNDgyODk3NjEwMDEiLCJleHAiOjE3NjcyMjU2MDB9"
       ".c2lnbmF0dXJl")
LAYERED = ("https://app.example/cb#id_token=" + JWT + "&state=af0ifjsldkj"
           "&redirect=https%3A%2F%2Fshop.example%2Fcart%3Fitem%3D42%26qty%3D2"
           "&data=%257B%2522a%2522%253A%255B1%252C%257B%2522b%2522%253Anull%257D%255D%257D")


def check_json_layers(path):
    """The layers of a redirect, as a jq or Python user reads them."""
    json = __import__("json")
    objects = json.loads(cook(path, "--json", "--inside").stdout.decode("utf-8"))
    inside = {o["name"]: o.get("inside") for o in objects}
    why = ""
    if inside.get("state") != []:
        why += f" state: {inside.get('state')!r};"
    token = inside.get("id_token") or [{}, {}]
    if [layer.get("kind") for layer in token] != ["jwt_header", "jwt_payload"] or \
            {i["name"]: i["value"] for i in token[1].get("items", [])}.get("sub") != "248289761001":
        why += f" id_token: {token!r}"[:300] + ";"
    redirect = (inside.get("redirect") or [{}])[0]
    if redirect.get("kind") != "url_query" or [(i["name"], i["value"]) for i in redirect.get(
            "items", [])] != [("item", "42"), ("qty", "2")]:
        why += f" redirect: {redirect!r};"
    try:
        again = inside["data"][0]
        text = again["items"][0]
        members = text["inside"][0]["items"]
        array = members[0]
        if (again["kind"], text["text"], members[0]["name"]) != (
                "encoded_again", '{"a":[1,{"b":null}]}', "a") or \
                [c.get("name") for c in array["children"]] != ["[0]", "[1]"] or \
                array["children"][1]["children"][0] != {"name": "b", "value": "null"}:
            why += f" data: {inside['data']!r}"[:400] + ";"
    except (KeyError, IndexError, TypeError) as error:
        why += f" data: {error!r} in {inside.get('data')!r}"[:400] + ";"
    jq = subprocess.run(["jq", "-r", '.[] | select(.name=="redirect") | .inside[].items[].value'],
                        input=cook(path, "--json", "--inside").stdout, capture_output=True)
    if jq.stdout != b"42\n2\n":
        why += f" jq read {jq.stdout!r};"
    for other in ("--lines", "--get"):
        refused = subprocess.run(run_tool + ["--inside", other] + (["x"] if other == "--get" else [])
                                 + [path], capture_output=True)
        if refused.returncode != 2 or refused.stdout or b"usage: sorvane-cook" not in refused.stderr:
            why += f" --inside {other}: status {refused.returncode}, {refused.stderr!r};"
    verdict("--json --inside: the layers of a redirect", why)


def check_jq(path, pairs):
    """The one-liner of a jq user takes every value of a name."""
    done = cook(path, "--json")
    for name in sorted({n for n, _ in pairs if utf8(n)}):
        jq = subprocess.run(["jq", "-j", "--arg", "n", name.decode(),
                             '.[] | select(.name==$n) | .value + "\\u0000"'],
                            input=done.stdout, capture_output=True)
        got = jq.stdout.split(b"\0")[:-1]
        wanted = [v.decode("utf-8", "replace").encode() for n, v in pairs if n == name]
        verdict(f"jq takes the values of {name!r}",
                "" if jq.returncode == 0 and got == wanted else f" jq gave {jq.stdout[:300]!r}")


AWK_LINES = r'''
function unescape(text,    out, i, c) {
    out = ""
    for (i = 1; i <= length(text); ++i) {
        c = substr(text, i, 1)
        if (c == "\\") {
            c = substr(text, ++i, 1)
            c = c == "n" ? "\n" : c == "r" ? "\r" : c == "t" ? "\t" : c
        }
        out = out c
    }
    return out
}
/^\(body / { printf "NOTE%c%s%c", 0, $0, 0; next }
{
    at = index($0, ":  ")
    printf "%s%c%s%c", unescape(substr($0, 1, at - 1)), 0, unescape(substr($0, at + 3)), 0
}
'''


def check_lines(label, path, pairs, notes):
    done = cook(path, "--lines")
    why = ""
    if done.returncode != 0 or done.stderr:
        why += f" status {done.returncode}, {done.stderr[:200]!r};"
    records = len(pairs) + len(notes)
    line_count = done.stdout.count(b"\n")
    if line_count != records or (records and not done.stdout.endswith(b"\n")):
        why += f" {line_count} lines for {records} variables and notes;"
    awk = subprocess.run(["awk", AWK_LINES], input=done.stdout, capture_output=True,
                         env=dict(os.environ, LC_ALL="C"))
    fields = awk.stdout.split(b"\0")[:-1]
    got = list(zip(fields[0::2], fields[1::2]))
    wanted = pairs + [(b"NOTE", b"(" + note + b")") for note in notes]
    if got != wanted:
        why += f" awk read {got!r}"[:600] + f", wanted {wanted!r}"[:600] + ";"
    verdict(f"--lines: {label}", why)


def check_header(label, path, pairs):
    done = cook(path, "--tab", "--header")
    why = ""
    if done.returncode != 0 or done.stderr:
        why += f" status {done.returncode}, {done.stderr[:200]!r};"
    awk = subprocess.run(["awk", "-F", "\t", '{ printf "%d%c", NF, 0; for (i = 1; i <= NF; ++i) '
                          'printf "%s%c", $i, 0 }'], input=done.stdout, capture_output=True,
                         env=dict(os.environ, LC_ALL="C"))
    fields = awk.stdout.split(b"\0")[:-1]
    blank = bytes.maketrans(b"\t\n\v\f\r", b"     ")
    names = [n.translate(blank) for n, _ in pairs]
    values = [v.translate(blank) for _, v in pairs]
    wanted = [str(len(names)).encode()] + names + [str(len(values)).encode()] + values
    if not pairs:
        wanted = [b"0"]  # an empty line of names, and no record after it
    if fields != wanted:
        why += f" awk read {fields!r}"[:600] + f", wanted {wanted!r}"[:600] + ";"
    verdict(f"--tab --header: {label}", why)


GET_ONE = 'value=$("$@"); status=$?; printf "%s" "$value"; exit $status'
GET_ALL = ('mapfile -d "" -t values < <("$@") || exit 9; printf "%s\\0" "${#values[@]}" '
           '"${values[@]}"')


def check_get(label, path, pairs):
    why = ""
    names = sorted({n for n, _ in pairs if utf8(n) or not emulated})
    for name in names + [b"absent"]:
        values = [v for n, v in pairs if n == name]
        one = subprocess.run(["bash", "-c", GET_ONE, "_"] + run_tool + ["--get", name, path],
                             capture_output=True)
        wanted = b"\n".join(values).rstrip(b"\n")  # as $(...) keeps it
        status = 0 if values else 1
        if one.returncode != status or one.stdout != wanted or one.stderr:
            why += (f" --get {name!r}: status {one.returncode}, {one.stdout[:200]!r},"
                    f" {one.stderr[:200]!r};")
        if not values:
            raw = cook(path, "--get", name)
            if raw.stdout:
                why += f" --get {name!r} wrote {raw.stdout[:100]!r} for no variable;"
            continue
        every = subprocess.run(["bash", "-c", GET_ALL, "_"] + run_tool +
                               ["--get", name, "-0", path], capture_output=True)
        got = every.stdout.split(b"\0")[:-1]
        if got != [str(len(values)).encode()] + values:
            why += f" --get {name!r} -0: the shell read {got!r}"[:400] + ";"
    verdict(f"--get: {label}", why)


with tempfile.TemporaryDirectory() as work:
    for index, (label, text, pairs, notes) in enumerate(CASES + [long_case()]):
        path = os.path.join(work, f"case{index}.txt")
        with open(path, "wb") as file:
            file.write(text)
        check_json(label, path, pairs, notes)
        check_lines(label, path, pairs, notes)
        check_header(label, path, pairs)
        check_get(label, path, pairs)
        check_json_inside(label, path)
        if label in ("duplicates", "UTF-8") and not emulated:
            check_jq(path, pairs)

    layered = os.path.join(work, "layered.txt")
    with open(layered, "w") as file:
        file.write(LAYERED)
    check_json_inside("a redirect with layers", layered)
    check_json_layers(layered)

print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
