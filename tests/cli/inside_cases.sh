#!/usr/bin/env bash
# sorvane-cook --inside as its users run it: values from real traffic, kind by
# kind, each given to the real binary whole (a URL, a form, a request) and its
# output checked byte for byte; then near misses of each kind, whose output
# with --inside must be exactly their output without it.
#   inside_cases.sh TOOL [EMULATOR...]
set -u
# shellcheck source=tests/tally.sh
source "$(dirname "$0")/../tally.sh"
tool=$(realpath "$1")
shift
run=("$@" "$tool") # under an emulator (Wine) for the Windows build

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# kind NAME INPUT EXPECTED [ARG...]: the input as printf %s gives it, the
# output as printf %b reads it.
kind() {
    local name=$1 input=$2 expected=$3
    shift 3
    printf '%s' "$input" >in.txt
    printf '%b' "$expected" >expected.bin
    "${run[@]}" --inside "$@" in.txt >out.bin 2>err.txt
    local status=$? why=""
    [ "$status" = 0 ] || why+=" exit status $status;"
    [ -s err.txt ] && why+=" standard error: $(head -c 200 err.txt);"
    cmp -s out.bin expected.bin || why+=" got: $(od -An -c out.bin | tr -s ' \n' ' ' | head -c 600);"
    verdict "$name" "$why"
}

# plain NAME INPUT: --inside changes nothing.
plain() {
    printf '%s' "$2" >in.txt
    "${run[@]}" in.txt >without.bin 2>&1
    "${run[@]}" --inside in.txt >with.bin 2>&1
    local why=""
    cmp -s without.bin with.bin || why=" got: $(head -c 300 with.bin)"
    verdict "plain: $1" "$why"
}

oauth='https://app.example/cb#id_token=eyJhbGciOiJSUzI1NiIsImtpZCI6ImsxIn0.eyJzdWIiOiIyNDgyODk3NjEwMDEiLCJlbWFpbCI6ImphbmVAZXhhbXBsZS5vcmciLCJleHAiOjE3NjcyMjU2MDB9.c2lnbmF0dXJl&state=af0ifjsldkj&redirect=https%3A%2F%2Fshop.example%2Fcart%3Fitem%3D42%26qty%3D2&data=%257B%2522a%2522%253A1%257D'
oauth_listing='id_token:  \n    eyJhbGciOiJSUzI1NiIsImtpZCI6ImsxIn0.eyJzdWIiOiIyNDgyODk3NjEwMDEiLCJlbWFpbCI6ImphbmVAZXhhbXBsZS5vcmciLCJleHAiOjE3NjcyMjU2MDB9.c2lnbmF0dXJl
    | JWT header\n    |     alg:  RS256\n    |     kid:  k1
    | JWT payload (signature of 9 bytes, not checked)\n    |     sub:  248289761001
    |     email:  jane@example.org\n    |     exp:  1767225600 (2026-01-01 00:00:00 UTC)
state:  af0ifjsldkj\nredirect:  https://shop.example/cart?item=42&qty=2
    | URL query\n    |     item:  42\n    |     qty:  2\ndata:  %7B%22a%22%3A1%7D
    | encoded again\n    |     {"a":1}\n    |     | JSON\n    |     |     a:  1\n'
kind "an OAuth redirect: a token, a redirect and JSON encoded twice" "$oauth" "$oauth_listing"
kind "the same with --crlf" "$oauth" "$(printf '%b' "$oauth_listing" | sed 's/$/\r/')\n" --crlf
# The TAB record holds the values alone.
printf '%s' "$oauth" >in.txt
"${run[@]}" --tab in.txt >without.bin
"${run[@]}" --tab --inside in.txt >with.bin
cmp -s without.bin with.bin && why="" || why=" the record differs"
verdict "--tab records the first layer only" "$why"

# A text long enough to be shared among threads: each copy of the redirect's
# fields gives the same lines, in order.
fields=${oauth#*#}
yes "$fields" | head -n 6000 | paste -sd'&' | tr -d '\n' >long.txt
[ "$(stat -c %s long.txt)" -ge $((1024 * 1024)) ] || echo "long.txt is too short to be shared"
printf '%b' "$oauth_listing" >one.out
for _ in $(seq 6000); do cat one.out; done >long.out
"${run[@]}" --inside long.txt >out.bin 2>err.txt
cmp -s out.bin long.out && [ ! -s err.txt ] && why="" || why=" the listing differs: $(head -c 200 err.txt)"
verdict "a long text, shared among threads" "$why"

kind "a return_to with a query of its own" \
    'return_to=https%3A%2F%2Fshop.example%2Forders%3Fpage%3D2%26sort%3Ddate' \
    'return_to:  https://shop.example/orders?page=2&sort=date\n    | URL query\n    |     page:  2\n    |     sort:  date\n'
kind "a form in a field" 'f.req=lang%3Den%26hl%3Dde' 'f.req:  lang=en&hl=de\n    | form\n    |     lang:  en\n    |     hl:  de\n'
kind "JSON in a field, as a request body sends it" \
    'payload=%7B%22event%22%3A%22click%22%2C%22ids%22%3A%5B3%2C5%5D%2C%22meta%22%3A%7B%22ok%22%3Atrue%7D%7D' \
    'payload:  {"event":"click","ids":[3,5],"meta":{"ok":true}}\n    | JSON\n    |     event:  click\n    |     ids:  \n    |       [0]:  3\n    |       [1]:  5\n    |     meta:  \n    |       ok:  true\n'
kind "an analytics context in base64" 'cx=eyJzY3JlZW4iOiIxOTIweDEwODAiLCJsYW5nIjoiZW4tR0IifQ%3D%3D' \
    'cx:  eyJzY3JlZW4iOiIxOTIweDEwODAiLCJsYW5nIjoiZW4tR0IifQ==\n    | base64\n    |     {"screen":"1920x1080","lang":"en-GB"}\n    |     | JSON\n    |     |     screen:  1920x1080\n    |     |     lang:  en-GB\n'
kind "a SAML request, redirect binding" \
    'https://idp.example/sso?SAMLRequest=fVHbSsNAEP2VsO9JNkWiLEkgtAiBKtKqD74Nmyld2EvcmWj9e9cUoYIK8zTnMmdmGgJnJ9XPfPQ7fJ2RODs560ktQCvm6FUAMqQ8OCTFWu37u61aFVJNMXDQwYoLyf8KIMLIJniRDZtWmLHWla6ub7TInjFSAlqReAklmnHwxOA5teSqzmWVy6tHWSspU72IrP82WwdPs8O4x%2FhmND7ttq04Mk%2BkypKmAk%2FgJoslaBJd8xVSLfax%2B4XkkGEEhqa8JDbnM92nhYbNQ7BGf2S3ITrgv%2FetimrpmDE%2FLFSFDoztxzEiUYpvbXhfRwTGVnCcUZTdeerPf3Sf&RelayState=xyz' \
    'SAMLRequest:  \n    fVHbSsNAEP2VsO9JNkWiLEkgtAiBKtKqD74Nmyld2EvcmWj9e9cUoYIK8zTnMmdmGgJnJ9XPfPQ7fJ2RODs560ktQCvm6FUAMqQ8OCTFWu37u61aFVJNMXDQwYoLyf8KIMLIJniRDZtWmLHWla6ub7TInjFSAlqReAklmnHwxOA5teSqzmWVy6tHWSspU72IrP82WwdPs8O4x/hmND7ttq04Mk+kypKmAk/gJoslaBJd8xVSLfax+4XkkGEEhqa8JDbnM92nhYbNQ7BGf2S3ITrgv/etimrpmDE/LFSFDoztxzEiUYpvbXhfRwTGVnCcUZTdeerPf3Sf
    | SAML, deflated\n    |     <samlp:AuthnRequest \n    |         xmlns:samlp="urn:oasis:names:tc:SAML:2.0:protocol" 
    |         xmlns:saml="urn:oasis:names:tc:SAML:2.0:assertion" \n    |         ID="id6c1c178c" Version="2.0" 
    |         IssueInstant="2026-01-04T06:00:00Z" \n    |         AssertionConsumerServiceURL="https://sp.example/acs">
    |       <saml:Issuer>https://sp.example/metadata</saml:Issuer>\n    |       <samlp:NameIDPolicy 
    |           Format="urn:oasis:names:tc:SAML:1.1:nameid-format:emailAddress" \n    |           AllowCreate="true"/>
    |     </samlp:AuthnRequest>\nRelayState:  xyz\n'
kind "a SAML response, POST binding, in a request body" \
    "$(printf 'POST /acs HTTP/1.1\r\nHost: sp.example\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\nSAMLResponse=PHNhbWxwOlJlc3BvbnNlIHhtbG5zOnNhbWxwPSJ1cm46b2FzaXM6bmFtZXM6dGM6U0FNTDoyLjA6cHJvdG9jb2wiPjxzYW1scDpTdGF0dXM%%2BPHNhbWxwOlN0YXR1c0NvZGUgVmFsdWU9IlN1Y2Nlc3MiLz48L3NhbWxwOlN0YXR1cz48L3NhbWxwOlJlc3BvbnNlPg%%3D%%3D')" \
    'SAMLResponse:  \n    PHNhbWxwOlJlc3BvbnNlIHhtbG5zOnNhbWxwPSJ1cm46b2FzaXM6bmFtZXM6dGM6U0FNTDoyLjA6cHJvdG9jb2wiPjxzYW1scDpTdGF0dXM+PHNhbWxwOlN0YXR1c0NvZGUgVmFsdWU9IlN1Y2Nlc3MiLz48L3NhbWxwOlN0YXR1cz48L3NhbWxwOlJlc3BvbnNlPg==
    | SAML\n    |     <samlp:Response \n    |         xmlns:samlp="urn:oasis:names:tc:SAML:2.0:protocol">
    |       <samlp:Status>\n    |         <samlp:StatusCode Value="Success"/>\n    |       </samlp:Status>
    |     </samlp:Response>\n'

# Near misses: what looks like one of the kinds but is none.
plain "session ids" 'PHPSESSID=2bqrl4fvc1ntc0e1rkd5fh5u07&JSESSIONID=F4A9C2D8E1B7A6F5C4D3E2F1A0B9C8D7&_ga=GA1.2.1234567890.1767225600'
plain "hex digests" 'md5=5d41402abc4b2a76b9719d911017c592&sha256=2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824'
plain "UUIDs" 'id=550e8400-e29b-41d4-a716-446655440000&trace=%7B550e8400-e29b-41d4-a716-446655440000%7D'
plain "numbers" 'ts=1767225600&pi=3.14159&n=-42&e=1e10'
plain "plain words" 'q=internationalization&w=Supercalifragilisticexpialidocious&s=hello+world&t=Tom+%26+Jerry+%3D+friends'
plain "base64 of random bytes" 'nonce=nmrPpJiSDmX3husMzPDqilBzhku0RgDX&csrf=o7SjKZ4zKjav7_lGA29j8VKQPc4GwPZtWtoG3IUx0Kg&iv=q83vEjRWeJA%3D'
plain "a lone = and padding" 'a=%3D&b=abc%3D%3D&c=a%3D&d=%3Db'
plain "URLs without a form" 'u=http%3A%2F%2Fexample.com%2Fpath&v=https%3A%2F%2Fa.example%2F%23section&w=ftp%3A%2F%2Fa.example%2F%3Fx%3D1'
plain "percent signs that escape nothing" 'p=100%25&q=50%25off&r=%25E9t%25E9'
plain "JSON cut short or not JSON" 'a=%7B%22a%22%3A1&b=%5B1%2C2&c=%7B%7D&d=%7B%27a%27%3A1%7D&e=%22text%22'
plain "a token without alg" 't=eyJ4IjoxfQ.eyJ5IjoyfQ'
plain "base64 too short, of two alphabets, of bytes that are not text" 'a=aGVsbG8gd29ybGQ&b=YWJj%2BZGVm_Z2hpamtsbW5vcA&c=AAECAwQFBgcICQoLDA0ODw%3D%3D'
plain "a SAML request cut short" 'SAMLRequest=fVHbSsNAEP2VsO9JNkWiLEkgtAiBKtKqD74Nmyld2EvcmWj9e9cUoYIK8zTnMmdmGgJnJ9XPfPQ7fJ2RODs560ktQCvm6FUAMqQ8OCTFWu37u61aFVJNMXDQwYoLyf8KIMLIJniRDZtWmLHWla6ub7TInjFSAlqReAklmnHwxOA5teSqzmWVy6tHWSspU72IrP82WwdPs8O4x%2FhmND7ttq04Mk%2BkypKmAk%2FgJoslaBJd8xVSLfax%2B4XkkGEEhqa8JDbnM92nhYbNQ7BGf2S3ITrgv%2FetimrpmDE%2FLFSFDoztxzEiUQ%3D%3D'

summary
