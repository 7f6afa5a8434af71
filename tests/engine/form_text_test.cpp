/*
 * Checks how a pasted text is turned into cooked variables: findFormText locates the form inside a
 * URL, a bare query, an HTTP request or a multipart body, and decodeFoundForm then makes a CgiVar
 * list from the FormText it filled in. The larger tables go through findAndParse, which runs these
 * two steps in that order and gathers the outcome in a Found, while small builders write the
 * multipart and chunked inputs. The later tests call the two functions directly, to look at
 * offsets, allocations and error messages. Those tests share the global message list, the
 * allocation counters and the armed allocation failure, so they clear or disarm them around each
 * step.
 */
#include "form_text.h"
#include "memory.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// What a cook of given finds: the variables of its form text and the type of
// a body it left alone.
struct Found {
    // Stays empty when decodeFoundForm returns null. A form without variables is a different
    // result: it has a value, an empty list. The tests therefore assert has_value() before they
    // dereference it.
    std::optional<Variables> variables;
    // The "-" keeps "no body left alone" apart from a type whose length is zero.
    std::string uncooked; // "-": none
    // Set for a multipart body that ends without its closing delimiter, which still gives the
    // parts read up to there.
    bool cutShort = false;
    // True when the form's text was put together in a block of its own rather than pointed at
    // inside the given text.
    bool assembled = false;
};

// Runs find and decode on a private, writable copy, so the given string stays intact for failure
// messages and for the comparison with parse.
Found findAndParse(const std::string& given) {
    std::vector<char> text(given.begin(), given.end());
    // The terminator lies beyond the length handed to findFormText, which is given.size(), so it
    // is never counted as part of the text.
    text.push_back('\0');
    FormText form;
    Found found;
    // This has to be an EXPECT: the ASSERT macros of GoogleTest return without a value, which
    // doesn't compile in a function that returns a Found.
    EXPECT_TRUE(findFormText(text.data(), given.size(), form)) << visible(given);
    found.assembled = form.assembled != nullptr;
    // Cooked in place, as the window cooks it: the type must still stand after.
    int16_t count = 0;
    // The text pointer passed here must be the one findFormText read, since the form describes a
    // stretch of that same buffer unless it was assembled.
    CgiVar* list = decodeFoundForm(text.data(), form, &count);
    // Null means the decoding was refused, and then there is no list to free. A list that was
    // returned must be freed with the count that came with it, after variablesOf has taken what it
    // needs.
    if (list) {
        found.variables = variablesOf(list, count);
        freeCgiVars(list, count);
    }
    // The type is a stretch within a longer text, with more of the header or the request after it,
    // so the string is built from pointer and length. It is read after the decoding on purpose: a
    // type overwritten by cooking in place would show up here.
    found.uncooked = form.uncooked.type ? std::string(form.uncooked.type, form.uncooked.length)
                                        : std::string("-");
    found.cutShort = form.uncooked.cutShort;
    return found;
}

const std::string jsonBody = "{\"a\": 1}";

// Each rule with its edge cases. asToday: a text that is not recognised,
// which must cook exactly as it does without the step.
TEST(FormText, EachShapeGivesTheFormItCarries) {
    // A row names the given text and what must come out of it. Rows that leave out the last two
    // fields expect no uncooked body and a text that was recognised.
    struct Case {
        const char* what;
        std::string given;
        Variables variables;
        std::string uncooked = "-";
        // Adds a second check to the row: besides matching the variables written here, the result
        // must equal what parse makes of the untouched text.
        bool asToday = false;
    };
    // In an unrecognised text, white space simply vanishes: "GET /?a=1 HTTP/2" cooks to the name
    // "GET/?a" and the value "1HTTP/2". A query and a body are joined by one "&" unless the query
    // already ends in one: "a=1&" and "b=2" give two variables, while "a=1" and "&b=2" give
    // "a=1&&b=2" and so an empty variable between them. Chunks are joined before any escape is
    // decoded: the sizes b and 2 carry "=1&note=a%2" and "6b", which together make "a%26b" and the
    // value "a&b".
    const Case cases[] = {
        // A URL: the query, up to the fragment.
        {"a URL with a query and a fragment",
         "https://shop.example/search?q=caf%C3%A9&page=2#results",
         {{"q", "caf\xC3\xA9"}, {"page", "2"}}},
        {"the scheme in capitals", "HTTPS://X/?a=1", {{"a", "1"}}},
        {"the scheme in mixed case", "hTtP://x/p?a=1", {{"a", "1"}}},
        {"a port, user info and an IPv6 host",
         "http://ada:s3cret@[2001:db8::1]:8080/p/q.cgi?a=1&b=2",
         {{"a", "1"}, {"b", "2"}}},
        {"a \"#\" inside the query ends it", "https://x/?a=1#b=2", {{"a", "1"}}},
        {"an escaped \"#\" stays in the value", "https://x/?a=%231", {{"a", "#1"}}},
        {"a \"?\" inside the fragment is the fragment's", "https://x/p#a=1?b=2", {{"a", "1?b=2"}}},
        {"a second \"?\" is the query's", "https://x/p?a=1?b=2", {{"a", "1?b=2"}}},
        {"an empty query", "https://x/?", {}},
        {"an empty query before a fragment with \"=\"", "https://x/?#a=1", {}},
        {"a fragment with \"=\" and no query",
         "https://app.example/cb#access_token=abc&token_type=bearer&state=xyz",
         {{"access_token", "abc"}, {"token_type", "bearer"}, {"state", "xyz"}}},
        {"a fragment without \"=\"", "https://x/p#section", {}},
        {"neither query nor fragment", "http://x/p/q", {}},
        {"a URL wrapped over lines",
         "https://shop.example/sea\r\nrch?q=caf%C3\r\n%A9&pa\nge=2",
         {{"q", "caf\xC3\xA9"}, {"page", "2"}}},
        {"white space before the URL", " \r\n\t https://x/?a=1", {{"a", "1"}}},

        // A bare query or fragment: what follows, up to the next "#".
        {"a bare query", "?q=caf%C3%A9&page=2#results", {{"q", "caf\xC3\xA9"}, {"page", "2"}}},
        {"a bare fragment",
         "#access_token=abc&state=xyz",
         {{"access_token", "abc"}, {"state", "xyz"}}},
        {"a bare fragment up to the next \"#\"", "#a=1#b=2", {{"a", "1"}}},
        {"a bare \"?\" with white space before it", "\n ?a=1&b", {{"a", "1"}, {"b", ""}}},
        {"a lone \"?\"", "?", {}},

        // Not recognised: as today, byte for byte.
        {"a form", "a=1&b=hello+world%21", {{"a", "1"}, {"b", "hello world!"}}, "-", true},
        {"a form naming an escaped URL",
         "u=http%3A%2F%2Fx%2F%3Fa%3D1&b=2",
         {{"u", "http://x/?a=1"}, {"b", "2"}},
         "-",
         true},
        {"an escaped URL at the start",
         "http%3A%2F%2Fx%2F%3Fa%3D1",
         {{"http://x/?a", "1"}},
         "-",
         true},
        {"\"http:\" without \"//\"", "http:x?a=1&b=2", {{"http:x?a", "1"}, {"b", "2"}}, "-", true},
        {"\"http:/\" with one slash", "http:/x?a=1", {{"http:/x?a", "1"}}, "-", true},
        {"\"https//\" without the colon", "https//x?a=1", {{"https//x?a", "1"}}, "-", true},
        {"an empty text", "", {}, "-", true},
        {"only white space", " \r\n\t", {}, "-", true},
        {"a method in lower case",
         "get /?a=1 HTTP/1.1\nHost: x\n\n",
         {{"get/?a", "1HTTP/1.1Host:x"}},
         "-",
         true},
        {"HTTP/2 is not HTTP/1.x", "GET /?a=1 HTTP/2\n\n", {{"GET/?a", "1HTTP/2"}}, "-", true},
        {"HTTP/1.2 is not HTTP/1.x", "GET /?a=1 HTTP/1.2\n", {{"GET/?a", "1HTTP/1.2"}}, "-", true},
        {"a request line without its line end",
         "GET /?a=1 HTTP/1.1",
         {{"GET/?a", "1HTTP/1.1"}},
         "-",
         true},
        {"two spaces after the method",
         "GET  /?a=1 HTTP/1.1\n",
         {{"GET/?a", "1HTTP/1.1"}},
         "-",
         true},
        {"a lone CR ending the line",
         "GET /?a=1 HTTP/1.1\rb=2",
         {{"GET/?a", "1HTTP/1.1b=2"}},
         "-",
         true},
        {"a method and nothing else", "GET", {{"GET", ""}}, "-", true},

        // A request: the target's query, then a form body.
        {"GET with LF",
         "GET /search?q=caf%C3%A9&page=2 HTTP/1.1\nHost: shop.example\n\n",
         {{"q", "caf\xC3\xA9"}, {"page", "2"}}},
        {"GET with CR LF",
         "GET /search?q=caf%C3%A9&page=2 HTTP/1.0\r\nHost: shop.example\r\nAccept: */*\r\n\r\n",
         {{"q", "caf\xC3\xA9"}, {"page", "2"}}},
        {"GET with an absolute target and a fragment",
         "GET http://x/p?a=1#b=2 HTTP/1.1\n\n",
         {{"a", "1"}}},
        {"GET without a query", "GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n", {}},
        {"POST with LF",
         "POST /login HTTP/1.1\nHost: x\nContent-Type: application/x-www-form-urlencoded\n"
         "Content-Length: 16\n\nuser=ada&pw=x%21",
         {{"user", "ada"}, {"pw", "x!"}}},
        {"POST with CR LF and a body wrapped over lines",
         "POST /login HTTP/1.1\r\nHost: x\r\n\r\nuser=ada&\r\npw=x%21\r\n",
         {{"user", "ada"}, {"pw", "x!"}}},
        {"a method with a hyphen and white space before it",
         "\r\nM-SEARCH /?a=1 HTTP/1.1\n\n",
         {{"a", "1"}}},
        {"both a query and a body",
         "POST /f?src=mail&id=7 HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "\r\nname=Ada&x=1",
         {{"src", "mail"}, {"id", "7"}, {"name", "Ada"}, {"x", "1"}}},
        {"a query ending in \"&\" before a body",
         "POST /f?a=1& HTTP/1.0\n\nb=2",
         {{"a", "1"}, {"b", "2"}}},
        {"a body starting with \"&\" after a query",
         "POST /f?a=1 HTTP/1.0\n\n&b=2",
         {{"a", "1"}, {"", ""}, {"b", "2"}}},
        {"an empty query before a body", "POST /f? HTTP/1.0\n\nb=2", {{"b", "2"}}},
        {"the form type with a charset, any case",
         "POST /f HTTP/1.1\r\nCONTENT-TYPE:Application/X-WWW-Form-Urlencoded ; charset=UTF-8\r\n"
         "\r\na=1",
         {{"a", "1"}}},
        {"an empty Content-Type", "POST /f HTTP/1.1\nContent-Type:\n\na=1", {{"a", "1"}}},
        {"another type, after a query",
         "POST /api?a=1 HTTP/1.1\r\nContent-Type:  application/json; charset=utf-8 \r\n\r\n" +
             jsonBody,
         {{"a", "1"}},
         "application/json; charset=utf-8"},
        {"another type, named in lower case",
         "POST /api HTTP/1.1\ncontent-type: text/plain\n\nhi",
         {},
         "text/plain"},
        {"another type, with no body",
         "POST /api?a=1 HTTP/1.1\nContent-Type: text/plain\n\n\r\n",
         {{"a", "1"}}},
        {"the first of two Content-Types counts",
         "POST /f HTTP/1.1\nContent-Type: text/plain\nContent-Type: "
         "application/x-www-form-urlencoded\n\na=1",
         {},
         "text/plain"},
        {"a header that merely contains the name",
         "POST /f HTTP/1.1\nX-Content-Type: text/plain\n\na=1",
         {{"a", "1"}}},
        {"a chunked body",
         "POST /f HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\na=1&b\r\n"
         "4;name=value\r\n=2&c\r\n0\r\nX-Trailer: x=1\r\n\r\n",
         {{"a", "1"}, {"b", "2"}, {"c", ""}}},
        {"a chunked body after a query, LF, sizes in hex of any case",
         "POST /f?q=1 HTTP/1.1\nTransfer-Encoding: "
         "Chunked\n\nA\nname=Ada&x\nb\n=1&note=a%2\n2\n6b\n0\n\n",
         {{"q", "1"}, {"name", "Ada"}, {"x", "1"}, {"note", "a&b"}}},
        {"a chunked body cut short",
         "POST /f HTTP/1.1\nTransfer-Encoding: chunked\n\n9\na=1&b=2",
         {{"a", "1"}, {"b", "2"}}},
        {"a chunked body whose sizes break off",
         "POST /f HTTP/1.1\nTransfer-Encoding: chunked\n\n4\na=1&\nb=2&c=3",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"a chunk without its line end",
         "POST /f HTTP/1.1\nTransfer-Encoding: chunked\n\n2\na=1&b=2",
         {{"a", "1"}, {"b", "2"}}},
        {"a chunked body of another type",
         "POST /f?a=1 HTTP/1.1\nTransfer-Encoding: chunked\nContent-Type: "
         "text/csv\n\n3\nx,y\n0\n\n",
         {{"a", "1"}},
         "text/csv"},
        // Empty once de-chunked, as the same body unchunked is: no note.
        {"an empty chunked body of another type",
         "POST /?a=1 HTTP/1.1\r\nContent-Type: application/json\r\nTransfer-Encoding: "
         "chunked\r\n\r\n0\r\n\r\n",
         {{"a", "1"}}},
        {"a chunked body of two spaces, of another type",
         "POST /?a=1 HTTP/1.1\r\nContent-Type: application/json\r\nTransfer-Encoding: "
         "chunked\r\n\r\n2\r\n  \r\n0\r\n\r\n",
         {{"a", "1"}}},
        {"a request with no empty line", "GET /?a=1 HTTP/1.1\r\nHost: x\r\nb=2", {{"a", "1"}}},
        {"a body of 0 bytes", "POST /?a=1 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", {{"a", "1"}}},
        {"a body of 0 bytes without a query", "POST / HTTP/1.1\r\n\r\n", {}},
    };
    // The label is streamed into each check, because all rows share the same source lines and a
    // failure would otherwise not tell which row it came from.
    for (const Case& c : cases) {
        const Found found = findAndParse(c.given);
        // Ends the whole test at the first refused row, since the checks below dereference the
        // optional.
        ASSERT_TRUE(found.variables.has_value()) << c.what;
        EXPECT_EQ(*found.variables, c.variables) << c.what;
        EXPECT_EQ(found.uncooked, c.uncooked) << c.what;
        if (c.asToday) {
            // Comparing with parse itself, and not just with the table, ties the row to the
            // parser's present behaviour: if the parser changes, both sides of this comparison
            // change with it.
            EXPECT_EQ(*found.variables, *parse(c.given)) << c.what << ": not as today";
        }
    }
}

// Boundaries as browsers and curl make them.
const std::string chrome = "----WebKitFormBoundary7MA4YWxkTrZu0gW";
// The boundaries start with dashes of their own. A delimiter line puts two more in front, so a
// reader has to take off exactly two dashes and keep the rest as the boundary.
const std::string firefox = "---------------------------9051914041544843365972754266";
const std::string curl = "------------------------d74496d66958873e";

// A text part and a file part as browsers write them, lines ending in eol.
std::string textPart(const std::string& name, const std::string& value,
                     const std::string& eol = "\r\n") {
    // The first eol ends the header line and the second is the empty line that ends the headers.
    // The name goes in unescaped, so a case that wants a quote in it must pass %22 itself.
    return "Content-Disposition: form-data; name=\"" + name + "\"" + eol + eol + value;
}

// An empty file name still writes filename="", which is what makes the part a file part. An empty
// type leaves out the Content-Type line altogether, so the note made from the part has no type to
// show.
std::string filePart(const std::string& name, const std::string& file, const std::string& type,
                     const std::string& content, const std::string& eol = "\r\n") {
    // The parentheses around the conditional are needed: without them the whole sum to its left
    // would become part of the condition. Both branches end up as std::string, as the literal ""
    // converts to the type of the other one.
    return "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + file + "\"" +
           eol + (type.empty() ? "" : "Content-Type: " + type + eol) + eol + content;
}

// A whole body: each part after a delimiter line, the closing delimiter last.
std::string multipart(const std::string& boundary, const std::vector<std::string>& parts,
                      const std::string& eol = "\r\n") {
    // Built as "--b", eol, part, eol for each part. The eol after a part belongs to the next
    // delimiter and not to the content, so textPart("a", "1") comes back as "1" without a line
    // end, and a value ending in CR LF keeps its own pair.
    std::string body;
    for (const std::string& part : parts)
        body += "--" + boundary + eol + part + eol;
    // With no parts at all, this leaves a body that is nothing but the closing delimiter.
    return body + "--" + boundary + "--" + eol;
}

// The boundary must be given within contentType and match the one used in the body; nothing here
// checks that the two agree. The header lines end in CR LF whatever line ends the body uses, and
// no Content-Length is written.
std::string request(const std::string& contentType, const std::string& body,
                    const std::string& target = "/upload") {
    return "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Type: " + contentType + "\r\n\r\n" +
           body;
}

// A body chunked in pieces of the given sizes, the second with an
// extension, the rest in the last chunk.
std::string chunked(const std::string& body, const std::vector<std::size_t>& sizes) {
    // Gives lower-case sizes; the hand-written chunked rows cover upper case.
    static const char digits[] = "0123456789abcdef";
    std::string framed;
    // Offset of the first byte not yet framed. The given sizes must add up to less than the body's
    // length: with an equal sum the remainder would be written as a chunk of size 0, which ends a
    // chunked body, and with a larger one the subtraction for the last chunk would wrap and substr
    // would throw.
    std::size_t at = 0;
    auto chunk = [&](std::size_t size, const char* extension) {
        std::string hex;
        // Builds the digits from the lowest up, each put in front: 40 gives 8, then 2, so "28".
        // The test for an empty string makes a size of 0 come out as "0" instead of nothing.
        for (std::size_t left = size; left || hex.empty(); left /= 16)
            hex.insert(hex.begin(), digits[left % 16]);
        framed += hex + extension + "\r\n" + body.substr(at, size) + "\r\n";
        at += size;
    };
    for (std::size_t i = 0; i < sizes.size(); ++i)
        chunk(sizes[i], i == 1 ? ";name=value" : "");
    chunk(body.size() - at, "");
    // The zero-sized chunk and the empty line after it end the body; there are no trailer headers
    // in between.
    return framed + "0\r\n\r\n";
}

// The start of a PNG file: CR LF, a lone LF, zero bytes.
const std::string png = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01"s;

// A multipart body, bare or a request's, gives one variable a named
// form-data part, its bytes kept as they are; every text that only looks
// like one cooks as today.
TEST(FormText, AMultipartBodyGivesOneVariableAPart) {
    // The order differs from the table of the first test: cutShort comes before uncooked. Since
    // rows are filled by position, a row that sets asToday has to spell out both fields before it.
    struct Case {
        const char* what;
        std::string given;
        Variables variables;
        // True where the body has content but no closing delimiter is found, even if it has no
        // delimiter at all. A body of white space alone counts as empty and leaves it false.
        bool cutShort = false;
        // Also names multipart/form-data itself when its boundary is absent or empty, as the body
        // can't be divided then.
        std::string uncooked = "-";
        // Switches what the row is compared with: parse's result for the same text takes the place
        // of variables, which isn't looked at in such a row. That is why several of these rows
        // leave variables empty although the parser does find some.
        bool asToday = false;
    };
    // None of these lines is a delimiter: the first has just part of the boundary, the next two
    // have the whole one followed by "x" or a single "-", and the fourth has spaces before it. All
    // of them must stay in the file, which the byte count in its note proves.
    const std::string fileContent = "--" + chrome.substr(0, 12) + "\r\n--" + chrome + "x\r\n--" +
                                    chrome + "-\r\n  --" + chrome + "\r\nend";
    // A whole part without a delimiter line, so the rows using it can vary the first line alone
    // and keep the rest equal.
    const std::string firstPart = "Content-Disposition: form-data; name=\"a\"\r\n\r\n1";
    // Names undo just the escapes %22, %0D and %0A, in a single pass: "kept%41%2522" stays as it
    // is, because %25 is not among them and no new %22 arises. A name and its value are then split
    // at the first "=", so the name "a=b" with the value "v" gives "a" and "b=v". Values are not
    // decoded at all, so "+", "&" and "%41" survive. File sizes are taken from the test data,
    // which keeps the notes right if that data changes.
    const Case cases[] = {
        // Bare, as a browser's request view shows the body.
        {"Chrome's boundary, CR LF",
         multipart(chrome, {textPart("title", "Holiday photos"),
                            filePart("photo", "beach.png", "image/png", png)}),
         {{"title", "Holiday photos"},
          {"photo", "(file \"beach.png\", image/png, " + std::to_string(png.size()) + " bytes)"}}},
        {"Firefox's boundary, LF alone, as a log that lost its CRs holds it",
         multipart(firefox, {textPart("a", "1", "\n"), textPart("b", "two\nlines", "\n")}, "\n"),
         {{"a", "1"}, {"b", "two\nlines"}}},
        {"curl's boundary, in a request",
         request("multipart/form-data; boundary=" + curl,
                 multipart(curl,
                           {textPart("user", "ada"), filePart("photo", "me.png", "image/png", png),
                            filePart("cv", "cv.pdf", "application/pdf", "%PDF-1.4\n")})),
         {{"user", "ada"},
          {"photo", "(file \"me.png\", image/png, " + std::to_string(png.size()) + " bytes)"},
          {"cv", "(file \"cv.pdf\", application/pdf, 9 bytes)"}}},
        {"white space before a bare body",
         " \r\n\t" + multipart(chrome, {textPart("a", "1")}),
         {{"a", "1"}}},
        {"a file holding lines of \"--\" and part of the boundary, or more than it",
         multipart(chrome,
                   {filePart("f", "log.txt", "text/plain", fileContent), textPart("after", "2")}),
         {{"f", "(file \"log.txt\", text/plain, " + std::to_string(fileContent.size()) + " bytes)"},
          {"after", "2"}}},
        {"a quoted boundary after a charset",
         request("multipart/form-data; charset=utf-8; boundary=\"quoted; and spaced\"",
                 multipart("quoted; and spaced", {textPart("a", "1")})),
         {{"a", "1"}}},
        {"the type and its parameters in any case",
         request("Multipart/Form-Data; BOUNDARY=xyz",
                 "--xyz\r\ncontent-disposition: FORM-DATA; NAME=\"a\"\r\n\r\n1\r\n--xyz--"),
         {{"a", "1"}}},
        {"names with the escapes browsers write, and only those undone",
         multipart(chrome, {textPart("say%22hi%22", "1"), textPart("two%0D%0alines", "2"),
                            textPart("kept%41%2522", "3"),
                            filePart("f", "my%22file%22.txt", "text/plain", "abc")}),
         {{"say\"hi\"", "1"},
          {"two\r\nlines", "2"},
          {"kept%41%2522", "3"},
          {"f", "(file \"my\"file\".txt\", text/plain, 3 bytes)"}}},
        {"names and file names as tokens, with white space around them",
         multipart(chrome, {"Content-Disposition: form-data ;name = title ; filename = a.txt "
                            "\r\n\r\nxy"}),
         {{"title", "(file \"a.txt\", 2 bytes)"}}},
        {"a name holding \"=\" splits as a form's %3D does",
         multipart(chrome, {textPart("a=b", "v")}),
         {{"a", "b=v"}}},
        {"a nameless part, one of another disposition and one without are left out",
         multipart(chrome, {"Content-Disposition: form-data\r\n\r\nx", textPart("b", "2"),
                            "Content-Disposition: attachment; name=\"c\"\r\n\r\ny",
                            "Content-Type: text/plain\r\n\r\nz"}),
         {{"b", "2"}}},
        {"the first Content-Disposition and Content-Type count",
         multipart(chrome, {"Content-Disposition: form-data; name=\"first\"; filename=\"f\"\r\n"
                            "Content-Type: text/plain\r\nContent-Disposition: form-data; "
                            "name=\"second\"\r\nContent-Type: image/png\r\n\r\n1"}),
         {{"first", "(file \"f\", text/plain, 1 bytes)"}}},
        {"an empty file input",
         multipart(chrome, {filePart("upload", "", "application/octet-stream", "")}),
         {{"upload", "(no file)"}}},
        {"a file with no name but content, and one with no type",
         multipart(chrome,
                   {filePart("a", "", "text/plain", "abc"), filePart("b", "notes.txt", "", "")}),
         {{"a", "(file \"\", text/plain, 3 bytes)"}, {"b", "(file \"notes.txt\", 0 bytes)"}}},
        {"a file's type trimmed, its parameters kept",
         multipart(chrome, {"Content-Disposition: form-data; name=\"f\"; filename=\"a\"\r\n"
                            "Content-Type:  text/plain; charset=utf-8 \t\r\n\r\nabc"}),
         {{"f", "(file \"a\", text/plain; charset=utf-8, 3 bytes)"}}},
        {"a textarea's CR LF, and white space anywhere, kept",
         multipart(chrome, {textPart(" spaced name ", "  first line\r\n\tsecond line  \r\n")}),
         {{" spaced name ", "  first line\r\n\tsecond line  \r\n"}}},
        {"what the parser reads in a form is kept as it stands",
         multipart(chrome, {textPart("q", "100% + a&b=c %41")}),
         {{"q", "100% + a&b=c %41"}}},
        {"an empty value, and a part with no empty line before the next delimiter",
         multipart(chrome, {textPart("e", ""), "Content-Disposition: form-data; name=\"n\""}),
         {{"e", ""}, {"n", ""}}},
        {"a zero byte ends a text value; a file counts its zero bytes",
         multipart(chrome, {textPart("z", "ab\0cd"s), filePart("f", "z.bin", "", "\0\0\0"s),
                            textPart("last", "3")}),
         {{"z", "ab"}, {"f", "(file \"z.bin\", 3 bytes)"}, {"last", "3"}}},
        {"transport padding after a delimiter",
         request("multipart/form-data; boundary=b", "--b \t\r\n" + textPart("a", "1") +
                                                        "\r\n--b\t\r\n" + textPart("c", "3") +
                                                        "\r\n--b--"),
         {{"a", "1"}, {"c", "3"}}},
        {"the preamble and the epilogue are no parts",
         request("multipart/form-data; boundary=b",
                 "This is the preamble.\r\n--not-b\r\n--b\r\n" + textPart("a", "1") +
                     "\r\n--b--\r\nThe epilogue.\r\n--b\r\n" + textPart("late", "2")),
         {{"a", "1"}}},
        {"a query first, then the parts",
         request("multipart/form-data; boundary=b", multipart("b", {textPart("a", "1")}),
                 "/f?src=mail&id=7"),
         {{"src", "mail"}, {"id", "7"}, {"a", "1"}}},
        {"a query ending in \"&\" before the parts",
         request("multipart/form-data; boundary=b", multipart("b", {textPart("a", "1")}),
                 "/f?src=mail&"),
         {{"src", "mail"}, {"a", "1"}}},
        {"a chunked request",
         "POST /f?q=1 HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Type: "
         "multipart/form-data; boundary=b\r\n\r\n" +
             chunked(multipart("b", {textPart("a", "1"), textPart("c", "3")}), {7, 40, 1, 9}),
         {{"q", "1"}, {"a", "1"}, {"c", "3"}}},
        {"a body without its close",
         "--" + chrome + "\r\n" + textPart("a", "1") + "\r\n--" + chrome + "\r\n" +
             textPart("b", "cut here\r\n"),
         {{"a", "1"}, {"b", "cut here\r\n"}},
         true},
        {"a body cut short in a part's headers",
         "--b\r\nContent-Disposition: form-data; name=\"a\"",
         {{"a", ""}},
         true},
        {"a request body with no delimiter at all",
         request("multipart/form-data; boundary=b", "a=1&b=2", "/f?q=1"),
         {{"q", "1"}},
         true},
        {"a request body of white space alone",
         request("multipart/form-data; boundary=b", "\r\n \r\n", "/f?q=1"),
         {{"q", "1"}}},
        {"multipart/form-data without a boundary",
         request("multipart/form-data", multipart("b", {textPart("a", "1")}), "/f?q=1"),
         {{"q", "1"}},
         false,
         "multipart/form-data"},
        {"an empty boundary",
         request("multipart/form-data; boundary=\"\"", "--\r\n" + firstPart + "\r\n----"),
         {},
         false,
         "multipart/form-data; boundary=\"\""},

        // Not a bare body: cooked as today.
        {"a form that starts with \"--\"",
         "--x=1&y=2",
         {{"--x", "1"}, {"y", "2"}},
         false,
         "-",
         true},
        {"a form over lines that starts with \"--\"",
         "--x=1\r\n&y=2\r\n&name=Content-Disposition:+form-data",
         {{"--x", "1"}, {"y", "2"}, {"name", "Content-Disposition: form-data"}},
         false,
         "-",
         true},
        {"a first part of another disposition",
         "--b\r\nContent-Disposition: attachment\r\nContent-Disposition: form-data\r\n\r\n1",
         {},
         false,
         "-",
         true},
        {"a form-data header only in the second part",
         "--b\r\nX: 1\r\n--b\r\n" + firstPart,
         {},
         false,
         "-",
         true},
        {"a boundary of 71 bytes",
         "--" + std::string(71, 'b') + "\r\n" + firstPart,
         {},
         false,
         "-",
         true},
        {"a boundary of 70 bytes",
         "--" + std::string(70, 'b') + "\r\n" + firstPart + "\r\n--" + std::string(70, 'b') + "--",
         {{"a", "1"}}},
        {"a first line that does not end", "--b", {{"--b", ""}}, false, "-", true},
        {"a first line of \"--\" alone", "--\r\n" + firstPart, {}, false, "-", true},
    };
    // Both flags are checked in every row, also where the text cooks as today; such a row must
    // report neither a cut nor an uncooked body.
    for (const Case& c : cases) {
        const Found found = findAndParse(c.given);
        ASSERT_TRUE(found.variables.has_value()) << c.what;
        EXPECT_EQ(found.cutShort, c.cutShort) << c.what;
        EXPECT_EQ(found.uncooked, c.uncooked) << c.what;
        if (c.asToday) {
            EXPECT_EQ(*found.variables, *parse(c.given)) << c.what << ": not as today";
            // A text that isn't recognised must be used where it stands, without a copy.
            EXPECT_FALSE(found.assembled) << c.what;
        } else {
            EXPECT_EQ(*found.variables, c.variables) << c.what;
        }
    }
}

// A line that only starts like the close is content, as one that starts like
// a delimiter is; a header folded onto the next line (a line end and a space
// or TAB) reads as one line. Each case as Python's email parser reads the same
// body (email.policy.HTTP; a file's note made from its filename parameter,
// its Content-Type unfolded and its payload's size).
TEST(FormText, AMultipartBodyReadsAsAMailReaderReadsIt) {
    // Has no column for an uncooked type or for cooking as today, since every row here is a body
    // that must be recognised.
    struct Case {
        const char* what;
        std::string given;
        Variables variables;
        bool cutShort = false;
    };
    // Stops right after the empty line, so a row continues with the content of part "a" and
    // decides itself how that content ends.
    const std::string a = "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n";
    // A complete part with the line end that belongs to the next delimiter, so a row can append
    // "--B--" directly.
    const std::string b = "--B\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n2\r\n";
    // Used after a genuine close, where it belongs to the epilogue. If "late" appears among the
    // variables, the close was overlooked.
    const std::string late = "--B\r\nContent-Disposition: form-data; name=\"late\"\r\n\r\n2";
    // A close counts when nothing but spaces or TABs follows "--B--" on its line. In "1\r\n--B--
    // x\r\n" the "x" makes the line content, and the CR LF after it goes with the delimiter of
    // part "b", so the value is "1\r\n--B-- x". When such a line is the last one, no close was
    // found and the body counts as cut short. Unfolding removes the line end and keeps the space,
    // which turns "fo\r\n lded" into "fo lded".
    const Case cases[] = {
        {"a line that starts like the close",
         a + "line1\r\n--B--not-the-end\r\n" + b + "--B--\r\n",
         {{"a", "line1\r\n--B--not-the-end"}, {"b", "2"}}},
        {"the close, padding and more on its line",
         a + "1\r\n--B-- x\r\n" + b + "--B--",
         {{"a", "1\r\n--B-- x"}, {"b", "2"}}},
        {"the close with transport padding", a + "1\r\n--B-- \t\r\n" + late, {{"a", "1"}}},
        {"the close, LF alone",
         "--B\nContent-Disposition: form-data; name=\"a\"\n\n1\n--B--\n--B\n"
         "Content-Disposition: form-data; name=\"late\"\n\n2\n",
         {{"a", "1"}}},
        {"a close-like line at the body's end", a + "1\r\n--B--x", {{"a", "1\r\n--B--x"}}, true},
        {"a folded Content-Disposition",
         "--B\r\nContent-Disposition: form-data;\r\n name=\"folded\"\r\n\r\nv\r\n--B--",
         {{"folded", "v"}}},
        {"folded with a TAB",
         "--B\r\nContent-Disposition: form-data;\r\n\tname=\"tabbed\"\r\n\r\nv\r\n--B--",
         {{"tabbed", "v"}}},
        {"the type itself on the folded line",
         "--B\r\nContent-Disposition:\r\n form-data; name=\"x\"\r\n\r\nv\r\n--B--",
         {{"x", "v"}}},
        {"two headers folded twice, LF alone",
         "--B\nContent-Disposition: form-data;\n name=\"f\";\n filename=\"a.txt\"\n"
         "Content-Type: text/plain;\n charset=utf-8\n\nabc\n--B--",
         {{"f", "(file \"a.txt\", text/plain; charset=utf-8, 3 bytes)"}}},
        {"a fold inside the quoted name",
         "--B\r\nContent-Disposition: form-data; name=\"fo\r\n lded\"\r\n\r\nv\r\n--B--",
         {{"fo lded", "v"}}},
    };
    for (const Case& c : cases) {
        // The boundary is learnt in two ways: a bare body gives it in its own first line, a
        // request in its Content-Type. Both must lead to the same parts.
        for (const bool inRequest : {false, true}) {
            const std::string given =
                inRequest ? request("multipart/form-data; boundary=B", c.given) : c.given;
            const Found found = findAndParse(given);
            ASSERT_TRUE(found.variables.has_value()) << c.what;
            EXPECT_EQ(*found.variables, c.variables)
                << c.what << (inRequest ? ", a request's" : "");
            EXPECT_EQ(found.cutShort, c.cutShort) << c.what;
        }
    }
}

// The limit of 32,767 variables counts a request's query and the parts
// together: one more is refused, as the parser refuses a form of as many.
TEST(FormText, TheVariablesOfAQueryAndItsPartsAreCountedTogether) {
    // Each value holds an "&" to show that a part counts as one variable: if the parts were joined
    // into form text and split again, "1&2" would make two and pass the limit early.
    std::string parts;
    // The query's q=1 is the one that fills the limit: 1 + 32766 = 32767, the largest value of the
    // int16_t that returns the count.
    for (int i = 0; i < 32766; ++i)
        parts += "--b\nContent-Disposition: form-data; name=v\n\n1&2\n";
    // The first round sits exactly on the limit and must succeed; the second adds a single part
    // and must be refused.
    for (const bool oneMore : {false, true}) {
        const std::string given = request("multipart/form-data; boundary=b",
                                          parts + (oneMore ? "--b\nContent-Disposition: "
                                                             "form-data; name=v\n\n1\n--b--"
                                                           : "--b--"),
                                          "/f?q=1");
        // The message list is global, so what an earlier test or round has shown must go before
        // this round's messages are compared.
        clearMessages();
        const Found found = findAndParse(given);
        EXPECT_EQ(found.variables.has_value(), !oneMore);
        if (found.variables) {
            EXPECT_EQ(found.variables->size(), 32767u);
        }
        const std::vector<ShownMessage> refused = {
            {"decodeandaccomodatedata", "too many variables: at most 32767 can be cooked at once",
             false}};
        // Compares the whole list, so a second message on refusal fails the test, and so does any
        // message at the limit.
        EXPECT_EQ(shownMessages, oneMore ? refused : std::vector<ShownMessage>{});
    }
}

// Not recognised, the text is the whole stretch given, never copied; only a
// request whose form has two parts, or a chunked body, is assembled.
TEST(FormText, OnlyATwoPartFormIsAssembled) {
    struct Case {
        std::string given;
        // An offset and a length in bytes within given. For an assembled form the length is that
        // of the new text, and start is not compared.
        std::size_t start, length;
        bool assembled;
    };
    // The s suffix keeps the bytes after the zero, giving a length of 7; a plain literal would end
    // at "a=1".
    const std::string withZero = "a=1\0b=2"s;
    // In "GET /?a=1 HTTP/1.1" the query begins after "GET /?", so at 6, and "a=1" is 3 long. The
    // assembled "a=1&b=2" has 7 bytes: the query, the joining "&" and the body. A zero byte cuts
    // the recognised URL to 3 but leaves the unrecognised text at its full 7.
    const Case cases[] = {
        {"a=1&b=2", 0, 7, false},
        {withZero, 0, 7, false},
        {"  ?a=1#b", 3, 3, false},
        {"https://x/?a=1#b", 11, 3, false},
        {"https://x/?a=1\0#b=2"s, 11, 3, false},
        {"GET /?a=1 HTTP/1.1\n\n", 6, 3, false},
        {"POST / HTTP/1.1\n\nb=2", 17, 3, false},
        {"POST /?a=1 HTTP/1.1\n\nb=2", 0, 7, true},
        {"POST / HTTP/1.1\nTransfer-Encoding: chunked\n\n3\nb=2\n0\n\n", 0, 3, true},
    };
    for (const Case& c : cases) {
        FormText form;
        // The constant string is handed over without a copy: finding merely reads the text, and it
        // is the decoding that needs a writable one.
        ASSERT_TRUE(findFormText(c.given.data(), c.given.size(), form)) << visible(c.given);
        EXPECT_EQ(form.assembled != nullptr, c.assembled) << visible(c.given);
        // The offset has a meaning in the given text just as long as the form still lies there.
        if (!c.assembled) {
            EXPECT_EQ(form.start, c.start) << visible(c.given);
        }
        EXPECT_EQ(form.length, c.length) << visible(c.given);
    }
}

// A recognised text ends at its first zero byte, as the parser's text does.
TEST(FormText, ARecognisedTextEndsAtItsFirstZeroByte) {
    // In the second text the zero cuts the body to "b", a variable without a value. In the last
    // two it falls inside the headers, so the request ends before its empty line: there is no body
    // to cook and none to report as left alone, and the query remains.
    const std::string cases[] = {
        "https://x/?a=1&b\0=2"s,
        "POST /?a=1 HTTP/1.1\n\nb\0=2"s,
        "POST /?a=1 HTTP/1.1\nContent-Type: text/plain\0\n\nb=2"s,
        // A multipart body runs on past zero bytes, but the headers before it do not.
        "POST /?a=1 HTTP/1.1\nContent-Type: multipart/form-data; boundary=b\0\n\n--b\n"
        "Content-Disposition: form-data; name=\"b\"\n\n2\n--b--"s,
    };
    // Matched with cases by index, so both arrays must keep the same length and order.
    const Variables expected[] = {
        {{"a", "1"}, {"b", ""}},
        {{"a", "1"}, {"b", ""}},
        {{"a", "1"}},
        {{"a", "1"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Found found = findAndParse(cases[i]);
        ASSERT_TRUE(found.variables.has_value());
        EXPECT_EQ(*found.variables, expected[i]) << visible(cases[i]);
        EXPECT_EQ(found.uncooked, "-") << visible(cases[i]);
    }
}

// The assembled text's block can run out: nothing is left allocated, and the
// size asked for is told.
TEST(FormText, AnAssembledTextThatCannotBeHadIsTold) {
    // "a=1", "&", the body's four bytes and the terminator.
    const std::string given = "POST /?a=1 HTTP/1.1\r\n\r\nb=22";
    // Taken before the form exists, as the baseline for the leak check after the inner scope.
    const long live = engineLiveBlocks();
    {
        // The scope ends the form's life before the blocks are counted, so the count covers what
        // its destruction gives back as well.
        FormText form;
        // Makes the next engine allocation fail. It is disarmed straight after the call, so that
        // the failure can't reach anything that runs later.
        failAllocation(1);
        const bool found = findFormText(given.data(), given.size(), form);
        failAllocation(0);
        EXPECT_FALSE(found);
        EXPECT_EQ(form.wanted, 9u);
        EXPECT_EQ(form.assembled, nullptr);
    }
    EXPECT_EQ(engineLiveBlocks(), live);
    // The same text is found once memory is to be had, which shows that the refusal above came
    // from the allocation and not from the text.
    FormText form;
    EXPECT_TRUE(findFormText(given.data(), given.size(), form));
}

// A multipart body is read where it stands: finding it asks for no memory,
// and its variables take a block for their names and notes and one each for
// their copies, beyond the list's own. Each of them failing in turn is told
// once as the parser's, and leaves nothing allocated.
TEST(FormText, EveryAllocationOfAMultipartFormCanFail) {
    // Covers the three kinds of variable: a plain value, a file note, and a name with "=" in it,
    // where "n=m" and "v" become "n" and "m=v". The file has no type, so its note gives just the
    // name and the size.
    const std::string body = "--b\r\n" + textPart("a", "1") + "\r\n--b\r\n" +
                             filePart("f", "z.bin", "", "\0\0"s) + "\r\n--b\r\n" +
                             textPart("n=m", "v") + "\r\n--b--";
    // The first chunk, 10 bytes, ends after "--b\r\nConte", and the second ends inside the same
    // header line. The parts can be read correctly only if the framing is skipped in the midst of
    // a header.
    const std::string chunkedRequest =
        "POST /?q=1 HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
        "Transfer-Encoding: chunked\r\n\r\n" +
        chunked(body, {10, 30});
    const Variables variables = {{"a", "1"}, {"f", "(file \"z.bin\", 2 bytes)"}, {"n", "m=v"}};
    struct Case {
        std::string given;
        Variables variables;
    };
    // The request must give the variables of the bare body with the query's q in front.
    const Case cases[] = {
        {body, variables},
        {chunkedRequest,
         [&] {
             Variables all = {{"q", "1"}};
             all.insert(all.end(), variables.begin(), variables.end());
             return all;
         }()},
    };
    // The first entry belongs to a failure of the first allocation, the second to a failure of any
    // later one.
    const char* const messages[] = {
        "out of memory while trying to allocate memory for initial var",
        "out of memory while trying to reallocate memory for cgivars",
    };
    for (const Case& c : cases) {
        const long live = engineLiveBlocks();
        // Fails the first allocation, then the second, and so on, until a round gets through
        // because it needs fewer than nth. No number of allocations has to be written down, and
        // each one that is made has failed once by then.
        for (unsigned long nth = 1;; ++nth) {
            // Guards against an endless loop if decoding never succeeds.
            ASSERT_LT(nth, 40u) << visible(c.given);
            // Each round needs a fresh copy, since the previous decoding worked in place on its
            // text.
            std::vector<char> text(c.given.begin(), c.given.end());
            text.push_back('\0');
            FormText form;
            // A running total, compared before and after. A count of live blocks would miss one
            // that was allocated and freed again in between.
            const unsigned long before = engineAllocations();
            ASSERT_TRUE(findFormText(text.data(), c.given.size(), form));
            EXPECT_EQ(engineAllocations(), before) << "finding it asked for memory";
            clearMessages();
            // A value no successful call could return, so the check after a failure can tell that
            // the count was left untouched.
            int16_t count = -7;
            // Armed after the finding, so that nth counts the allocations of the decoding alone.
            failAllocation(nth);
            CgiVar* list = decodeFoundForm(text.data(), form, &count);
            failAllocation(0);
            if (list) {
                EXPECT_EQ(variablesOf(list, count), c.variables) << visible(c.given);
                EXPECT_TRUE(shownMessages.empty());
                freeCgiVars(list, count);
                // The form is still alive here, so this also shows that it holds no block of its
                // own, even for the chunked request.
                EXPECT_EQ(engineLiveBlocks(), live);
                break;
            }
            EXPECT_EQ(count, -7);
            // One message is expected for each failure, so a failure reported a second time
            // further up would be caught.
            const std::vector<ShownMessage> shown = {
                {"decodeandaccomodatedata", messages[nth == 1 ? 0 : 1], false}};
            EXPECT_EQ(shownMessages, shown) << visible(c.given) << ", allocation " << nth;
            // Checked in every failing round, because a leak may show at just one position, such
            // as a copy made before a later one fails.
            EXPECT_EQ(engineLiveBlocks(), live) << "allocation " << nth << " leaked";
        }
    }
}

} // namespace
