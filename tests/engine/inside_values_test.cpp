/*
 * Runs writeInsideLines on sample values and compares the text it writes, byte for byte, with the
 * lines expected. insideOf is the path the samples take: a value goes in, the captured text comes
 * out, and an empty text means that nothing was recognised. Tables cover what is shown and what
 * must stay plain; further tests cover damaged or oversized input, the limit on layers, and
 * writeListing with the layers switched on. The last test makes the engine's allocations fail one
 * at a time, so it depends on the allocation counters and must switch the failure off again before
 * it goes on.
 */
#include "inside_listing.h"
#include "inside_values.h"
#include "listing.h"
#include "memory.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The lines written beneath a value of the listing.
std::string insideOf(const std::string& value) {
    // The lambda runs inside writtenBy, so the references it captures are still valid when the
    // lines are written. The size is passed along with the data, so the value does not depend on a
    // closing zero.
    return writtenBy([&](std::FILE* stream) {
        BlockWriter out(stream);
        writeInsideLines(out, value.data(), value.size());
    });
}

// One row of the table: the value and the complete output for it, markers and indents included.
// The first field only labels a failure.
struct Case {
    const char* what;
    std::string value;
    std::string lines;
};

// Packs three bytes into a 24-bit group and cuts it into four digits of 6 bits each, the highest
// first. A last group of one or two bytes is filled with zero bits and ends in "==" or "=".
std::string base64Of(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Without the cast to unsigned char, a byte of 0x80 or more could turn negative and set
        // bits above its own eight.
        uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        // With r bytes left in the group, r + 1 digits carry data. For one last byte the size is i
        // + 1, so j = 0 and 1 give digits and j = 2 and 3 give "=". The shift runs 18, 12, 6, 0.
        for (std::size_t j = 0; j < 4; ++j)
            text += i + j <= bytes.size() ? digits[(group >> (18 - 6 * j)) & 63] : '=';
    }
    return text;
}

// Raw DEFLATE data of "<" and a million "a".
std::string deflatedBombBytes() {
    // The length is 1,000,001 bytes, nearly all of one letter, which is what lets it shrink so
    // far.
    const std::string text = "<" + std::string(1000000, 'a');
    // Larger than the text itself, so deflate can finish in one call and needs no loop to empty
    // its buffer.
    std::string out(text.size() + 64, '\0');
    z_stream stream{};
    // Negative window bits ask zlib for raw DEFLATE: a window of 2^15 bytes, with no zlib header
    // before the data and no checksum after it.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The cast only satisfies the type of next_in; deflate reads its input and does not write to
    // it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Drops the unused zero bytes. They would otherwise become part of the value, and of the size
    // from which the inflation limit is worked out.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The bomb as a value can carry it. The raw bytes have a function of their own because the limit
// is counted on them, not on the longer base64 text.
std::string deflatedBomb() {
    return base64Of(deflatedBombBytes());
}

// The literals join into one string of base64 digits. Three tests use it: whole against samlLines,
// cut short as bad input, and as a value whose allocations fail.
const char samlRedirect[] = "fVHbSsNAEP2VsO9JNkWiLEkgtAiBKtKqD74Nmyld2EvcmWj9e9cUoYIK8zTnMmdmGgJnJ9"
                            "XPfPQ7fJ2RODs560ktQCvm6FUA"
                            "MqQ8OCTFWu37u61aFVJNMXDQwYoLyf8KIMLIJniRDZtWmLHWla6ub7TInjFSAlqReAklmn"
                            "HwxOA5teSqzmWVy6tHWSspU72"
                            "IrP82WwdPs8O4x/hmND7ttq04Mk+kypKmAk/"
                            "gJoslaBJd8xVSLfax+4XkkGEEhqa8JDbnM92nhYbNQ7BGf2S3ITrgv/etim"
                            "rpmDE/LFSFDoztxzEiUYpvbXhfRwTGVnCcUZTdeerPf3Sf";

// The whole output for samlRedirect. Attributes go on lines of their own where the tag would be
// too long, yet ID and Version share one, and a short element such as saml:Issuer stays on a
// single line with its text.
const char samlLines[] =
    "    | SAML, deflated\n"
    "    |     <samlp:AuthnRequest \n"
    "    |         xmlns:samlp=\"urn:oasis:names:tc:SAML:2.0:protocol\" \n"
    "    |         xmlns:saml=\"urn:oasis:names:tc:SAML:2.0:assertion\" \n"
    "    |         ID=\"id6c1c178c\" Version=\"2.0\" \n"
    "    |         IssueInstant=\"2026-01-04T06:00:00Z\" \n"
    "    |         AssertionConsumerServiceURL=\"https://sp.example/acs\">\n"
    "    |       <saml:Issuer>https://sp.example/metadata</saml:Issuer>\n"
    "    |       <samlp:NameIDPolicy \n"
    "    |           Format=\"urn:oasis:names:tc:SAML:1.1:nameid-format:emailAddress\" \n"
    "    |           AllowCreate=\"true\"/>\n"
    "    |     </samlp:AuthnRequest>\n";

// Where a decoded value holds a further kind, its lines follow under one more marker: the
// percent-encoded JSON gives "encoded again", its text, and then a JSON block one level in.
TEST(LookInside, EachKindShowsWhatItHolds) {
    // The token rows also fix how times are shown: 951782400 is 11016 days of 86400 seconds, 10957
    // of them up to the year 2000 and 59 more, which lands on 29 February. A token that ends in
    // its second dot has an empty third part and is reported as having no signature.
    const std::vector<Case> cases = {
        {"a URL's query", "https://shop.example/cart?item=42&qty=2",
         "    | URL query\n    |     item:  42\n    |     qty:  2\n"},
        {"a URL's fragment that holds a form", "https://app.example/cb#code=Xy7&state=af0",
         "    | URL fragment\n    |     code:  Xy7\n    |     state:  af0\n"},
        {"a form of two fields", "a=1&b=hello+world",
         "    | form\n    |     a:  1\n    |     b:  hello world\n"},
        {"a form of one field", "lang=en-GB", "    | form\n    |     lang:  en-GB\n"},
        {"text encoded again", "%7B%22a%22%3A1%7D",
         "    | encoded again\n    |     {\"a\":1}\n    |     | JSON\n    |     |     a:  1\n"},
        {"JSON, nested and of every type",
         R"({"user":{"name":"Jane \"J\"","tags":["a"],"e":{}},"n":-1.5e3,"ok":true,"x":null})",
         "    | JSON\n    |     user:  \n    |       name:  Jane \"J\"\n    |       tags:  \n"
         "    |         [0]:  a\n    |       e:  {}\n    |     n:  -1.5e3\n    |     ok:  true\n"
         "    |     x:  null\n"},
        {"a JSON array", "[1,\"two\"]", "    | JSON\n    |     [0]:  1\n    |     [1]:  two\n"},
        {"a JSON Web Token",
         "eyJhbGciOiJSUzI1NiIsImtpZCI6ImsxIn0.eyJzdWIiOiIyNDgyODk3NjEwMDEiLCJlbWFpbCI6ImphbmVAZXhh"
         "bXBsZS5vcmciLCJleHAiOjE3NjcyMjU2MDB9.c2lnbmF0dXJl",
         "    | JWT header\n    |     alg:  RS256\n    |     kid:  k1\n"
         "    | JWT payload (signature of 9 bytes, not checked)\n    |     sub:  248289761001\n"
         "    |     email:  jane@example.org\n"
         "    |     exp:  1767225600 (2026-01-01 00:00:00 UTC)\n"},
        {"an unsigned token, its times", "eyJhbGciOiJub25lIn0.eyJpYXQiOjAsIm5iZiI6OTUxNzgyNDAwfQ.",
         "    | JWT header\n    |     alg:  none\n    | JWT payload (no signature)\n"
         "    |     iat:  0 (1970-01-01 00:00:00 UTC)\n"
         "    |     nbf:  951782400 (2000-02-29 00:00:00 UTC)\n"},
        {"base64 of JSON", "eyJzY3JlZW4iOiIxOTIweDEwODAiLCJsYW5nIjoiZW4tR0IifQ==",
         "    | base64\n    |     {\"screen\":\"1920x1080\",\"lang\":\"en-GB\"}\n    |     | JSON\n"
         "    |     |     screen:  1920x1080\n    |     |     lang:  en-GB\n"},
        {"base64url of a form", "dXNlcj1qYW5lJnJvbGU9YWRtaW4_",
         "    | base64\n    |     user=jane&role=admin?\n    |     | form\n"
         "    |     |     user:  jane\n    |     |     role:  admin?\n"},
        {"base64 of text alone", "SGVsbG8sIHdvcmxkIQ==", "    | base64\n    |     Hello, world!\n"},
        {"SAML, redirect binding", samlRedirect, samlLines},
        {"SAML, POST binding",
         "PHNhbWxwOlJlc3BvbnNlIHhtbG5zOnNhbWxwPSJ1cm46b2FzaXM6bmFtZXM6dGM6U0FNTDoyLjA6cHJvdG9jb2wiP"
         "j"
         "xzYW1scDpTdGF0dXM+"
         "PHNhbWxwOlN0YXR1c0NvZGUgVmFsdWU9IlN1Y2Nlc3MiLz48L3NhbWxwOlN0YXR1cz48L3Nh"
         "bWxwOlJlc3BvbnNlPg==",
         "    | SAML\n    |     <samlp:Response \n"
         "    |         xmlns:samlp=\"urn:oasis:names:tc:SAML:2.0:protocol\">\n"
         "    |       <samlp:Status>\n    |         <samlp:StatusCode Value=\"Success\"/>\n"
         "    |       </samlp:Status>\n    |     </samlp:Response>\n"},
        {"a redirect that carries a query of its own, within a form",
         "next=https%3A%2F%2Fa.example%2F%3Fx%3D1",
         "    | form\n    |     next:  https://a.example/?x=1\n    |     | URL query\n"
         "    |     |     x:  1\n"},
        {"a long field wraps at its indent",
         "q=the+quick+brown+fox+jumps+over+the+lazy+dog+and+runs+far+away",
         "    | form\n    |     q:  the quick brown fox jumps over the lazy dog \n"
         "    |         and runs far away\n"},
        {"a name with a line feed stays on one line", "https://a.example/?a%0Ab=1",
         "    | URL query\n    |     a b:  1\n"},
        {"a line feed in a field keeps the marker", "{\"a\":\"one\\ntwo\\tthree\"}",
         "    | JSON\n    |     a:  one\n    |     two three\n"},
        {"a line feed in a field that wraps keeps the marker on the line it starts",
         "{\"a\":\"the quick brown fox jumps over the lazy dog and\\nruns far away past the "
         "hill and\\nthe river and on to the sea\"}",
         "    | JSON\n    |     a:  the quick brown fox jumps over the lazy dog \n"
         "    |         and\n    |         runs far away past the hill and\n"
         "    |         the river and on to the sea\n"},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    for (const Case& c : cases)
        EXPECT_EQ(insideOf(c.value), c.lines) << c.what;
}

// Values from real traffic that only look like code: none is looked inside.
TEST(LookInside, WhatOnlyLooksLikeCodeStaysPlain) {
    // Several entries sit one step from a value that is recognised: "lang=en-GB" is a form, but
    // "a=", "=b" and "x = 1" are not. "{}" and "[]" are valid JSON with nothing to list. In the
    // entry with bits left over, the last digit R is 17, or 010001; with two padding marks its low
    // four bits must be zero, as they are for Q, 010000.
    const std::vector<std::string> plain = {
        // session ids
        "2bqrl4fvc1ntc0e1rkd5fh5u07",
        "F4A9C2D8E1B7A6F5C4D3E2F1A0B9C8D7",
        "ASP.NET_SessionId",
        "GA1.2.1234567890.1767225600",
        "af0ifjsldkj",
        // hex digests
        "5d41402abc4b2a76b9719d911017c592",
        "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d",
        "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824",
        // UUIDs
        "550e8400-e29b-41d4-a716-446655440000",
        "{550e8400-e29b-41d4-a716-446655440000}",
        // numbers
        "1767225600",
        "3.14159",
        "-42",
        "1e10",
        "0x1F",
        // plain words and sentences
        "internationalization",
        "Supercalifragilisticexpialidocious",
        "hello world",
        "Tom & Jerry = friends",
        "x = 1",
        // base64 of random bytes
        "nmrPpJiSDmX3husMzPDqilBzhku0RgDX",
        "o7SjKZ4zKjav7_lGA29j8VKQPc4GwPZtWtoG3IUx0Kg",
        "q83vEjRWeJA=",
        // padding and lone marks
        "=",
        "abc==",
        "a=",
        "=b",
        "==",
        "&",
        "a&b",
        "a=1&b",
        "a=1&&b=2",
        // near misses of each kind
        "http://example.com/path",
        "https://a.example/#section",
        "https://a.example/?",
        "ftp://a.example/?x=1",
        "100%",
        "50%off",
        "%E9t%E9",
        "%00abc",
        "%zz%41",
        "{\"a\":1",
        "[1,2",
        "{\"a\":1} x",
        "{}",
        "[]",
        "{'a':1}",
        "{\"a\":NaN}",
        "\"text\"",
        "eyJ4IjoxfQ.eyJ5IjoyfQ",             // a token whose header has no "alg"
        "eyJhbGciOiJIUzI1NiJ9.bm90IGpzb24.", // nor a payload of JSON
        "aGVsbG8gd29ybGQ",                   // 15 digits: too short for base64
        "YWJj+ZGVm_Z2hpamtsbW5vcA",          // both alphabets at once
        "SGVsbG8sIHdvcmxkIQ=",               // padding cut short
        "SGVsbG8sIHdvcmxkIR==",              // bits left over
        "AAECAwQFBgcICQoLDA0ODw==",          // bytes that are not text
        "data:image/png;base64,iVBORw0KGgo",
    };
    // These rows have no label, so the value itself names the failure.
    for (const std::string& value : plain)
        EXPECT_EQ(insideOf(value), "") << value;
}

// Damaged data must not leave half a block behind: the result is either nothing, a single note, or
// the outer layer that is still sound.
TEST(LookInside, BadInputGetsNothingOrOneNote) {
    // DEFLATE data that stops before its end.
    std::string cut = samlRedirect;
    // Twenty-four digits are six whole groups of four, or 18 bytes, so the grouping of the
    // remaining digits is undisturbed and it is the compressed data inside that runs short.
    cut.resize(cut.size() - 24);
    EXPECT_EQ(insideOf(cut), "");
    // A bomb stops at 100 times its own size.
    EXPECT_EQ(insideOf(deflatedBomb()), "    | (deflated: more than " +
                                            std::to_string(deflatedBombBytes().size() * 100) +
                                            " bytes when inflated, not looked inside)\n");
    // Nesting deeper than a reader can follow.
    EXPECT_EQ(insideOf(std::string(100000, '[') + std::string(100000, ']')), "");
    // XML whose tags do not match is no SAML message, only base64 text.
    EXPECT_EQ(insideOf("PHNhbWw6YSB4PSJ1cm46b2FzaXM6bmFtZXM6dGM6U0FNTDoyIj48L3NhbWw6Yj4="),
              "    | base64\n    |     <saml:a x=\"urn:oasis:names:tc:SAML:2\"></saml:b>\n");
}

TEST(LookInside, LayersGoFourDeep) {
    // A form in a form in a form in a form in a form: the fifth is not shown.
    const std::string value = "a=b%3Dc%253Dd%25253De%2525253Df";
    // Each layer undoes one level of escapes: a holds "b=c%3Dd%253De%25253Df", b holds
    // "c=d%3De%253Df", c holds "d=e%3Df" and d holds "e=f". That last text is a form too, but it
    // would be the fifth layer.
    const std::string lines = insideOf(value);
    // Four markers stand before d, one for each layer shown, and its value is printed as plain
    // text.
    EXPECT_NE(lines.find("    |     |     |     |     d:  e=f\n"), std::string::npos) << lines;
    // A heading for a fifth layer would need five markers in a row, so finding none shows that the
    // descent stopped.
    EXPECT_EQ(lines.find("|     |     |     |     | "), std::string::npos) << lines;
}

TEST(LookInside, ListingShowsLayersOnlyWhenAsked) {
    std::string name = "d";
    std::string value = "%7B%22a%22%3A1%7D";
    // The variable points into the two strings above, which therefore are not const and must
    // outlive both calls of writeListing.
    CgiVar var{name.data(), value.data()};
    const std::string plain = writtenBy([&](std::FILE* stream) { writeListing(stream, 1, &var); });
    const std::string inside =
        writtenBy([&](std::FILE* stream) { writeListing(stream, 1, &var, formatSettings, true); });
    EXPECT_EQ(plain, "d:  %7B%22a%22%3A1%7D\n");
    // The layers are added after the value's own line and are the same bytes that writeInsideLines
    // gives alone.
    EXPECT_EQ(inside, plain + insideOf(value));
}

// Every allocation of looking inside can fail: the value then gets one note,
// the listing goes on, and nothing stays allocated.
TEST(LookInside, EachAllocationFailureGivesANote) {
    // The values take different routes, such as inflating, the note for too much data, and layers
    // within a URL's query, so that allocations at different depths get their turn to fail.
    const std::vector<std::string> values = {
        samlRedirect,
        deflatedBomb(),
        "https://app.example/"
        "cb?t=eyJhbGciOiJub25lIn0.eyJhIjpbMSx7ImIiOiJ4PTEmeT0yIn1dfQ.&d=%257B%7D",
        "ZGF0YT0lN0IlMjJrJTIyJTNBJTVCMSUyQzIlNUQlN0Q=",
    };
    for (const std::string& value : values) {
        const long live = engineLiveBlocks();
        const unsigned long before = engineAllocations();
        // A run without failures supplies two things: the text to compare with at the end, and the
        // number of allocations the loop below has to go through.
        const std::string whole = insideOf(value);
        const unsigned long made = engineAllocations() - before;
        // With a count of zero the loop would not run and the test would pass without checking
        // anything.
        ASSERT_GT(made, 0u) << value;
        for (unsigned long nth = 1; nth <= made; ++nth) {
            // Counting starts at 1 with the next allocation; 0 switches the failure off. That
            // happens right after the call, before the results are compared.
            failAllocation(nth);
            const std::string lines = insideOf(value);
            failAllocation(0);
            // The note is the whole output, even when a late allocation fails. Lines of layers
            // already worked out must therefore not have been written yet.
            EXPECT_EQ(lines, "    | (not looked inside: not enough memory)\n")
                << value << ", allocation " << nth << " of " << made;
            // Compared with the count from before the first run, so a block lost at any step shows
            // here, together with the number of the allocation that failed.
            EXPECT_EQ(engineLiveBlocks(), live) << value << ", allocation " << nth;
        }
        // A failure must leave nothing behind that changes a later call.
        EXPECT_EQ(insideOf(value), whole);
    }
}

} // namespace
