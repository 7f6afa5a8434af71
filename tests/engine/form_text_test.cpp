/*
 * Checks which part of a pasted text findFormText picks out to be cooked: the query or fragment of
 * a URL, a bare "?" or "#" text, the query and body of an HTTP request, or else the whole text.
 * The table of shapes goes through findAndParse, which finds the form in a writable copy, drops
 * its white space, parses it and frees the list again. The other tests look at the FormText
 * itself: where the form lies, how long it is and whether it had to be assembled. The last one
 * makes an allocation fail, so it must turn the failure off again before anything else runs.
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
    // Empty when the parser gave no list, which differs from a list without variables: an empty
    // text still has a value here.
    std::optional<Variables> variables;
    std::string uncooked; // "-": none
    // True when the form has a block of its own instead of being a stretch of the text given.
    bool assembled = false;
};

// Runs given through the steps of a cook, in their order, and collects what each test compares. It
// works on a copy because removing white space and decoding both write into the text.
Found findAndParse(const std::string& given) {
    std::vector<char> text(given.begin(), given.end());
    // The terminator is not part of the size passed on, which stays given.size(). Even an empty
    // text has one byte to point at this way, and a form reaching to the end of the text has its
    // end marked.
    text.push_back('\0');
    FormText form;
    Found found;
    // An EXPECT and not an ASSERT, because a fatal assertion can stand only in a function that
    // returns void.
    EXPECT_TRUE(findFormText(text.data(), given.size(), form)) << visible(given);
    found.assembled = form.assembled != nullptr;
    char* formText = formTextIn(text.data(), form);
    // Cooked in place, as the window cooks it: the type must still stand after.
    removeWhitespace(formText);
    int16_t count = 0;
    CgiVar* list = decodeandaccomodatedata(formText, &count);
    if (list) {
        // The names and values are copied into strings before the list that holds them is freed.
        found.variables = variablesOf(list, count);
        freeCgiVars(list, count);
    }
    // The type is a pointer with a length, so the length bounds the copy and not a terminator.
    found.uncooked = form.uncooked.type ? std::string(form.uncooked.type, form.uncooked.length)
                                        : std::string("-");
    return found;
}

// A body that is no form. Its row expects only the query's variables, so nothing of this text may
// turn up as one.
const std::string jsonBody = "{\"a\": 1}";

// Each rule with its edge cases. asToday: a text that is not recognised,
// which must cook exactly as it does without the step.
TEST(FormText, EachShapeGivesTheFormItCarries) {
    struct Case {
        const char* what;
        // The raw text, line ends included. White space goes only after the form is found, since a
        // request line counts as one only with its line end: "GET /?a=1 HTTP/1.1" alone is cooked
        // as a plain form.
        std::string given;
        // In the order of the text, the target's query before the body. "POST /f?a=1&" with the
        // body "b=2" gives just a and b: a second "&" put between them would add an empty
        // variable, as it does when the body itself starts with "&".
        Variables variables;
        std::string uncooked = "-";
        // Rows are filled by position, so a row that sets this has to spell out uncooked before
        // it.
        bool asToday = false;
    };
    // The chunked rows show that chunks are joined before decoding. After "q=1" come sizes A, b
    // and 2, that is 10, 11 and 2 bytes: "name=Ada&x", "=1&note=a%2" and "6b". Joined they read
    // "name=Ada&x=1&note=a%26b", so the escape split over two chunks still gives "a&b". Where the
    // sizes break off, the rest is taken as it stands: size 2 takes "a=" from "a=1&b=2", no line
    // end follows, and "1&b=2" is added unchanged.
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
        {"a request with no empty line", "GET /?a=1 HTTP/1.1\r\nHost: x\r\nb=2", {{"a", "1"}}},
        {"a body of 0 bytes", "POST /?a=1 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", {{"a", "1"}}},
        {"a body of 0 bytes without a query", "POST / HTTP/1.1\r\n\r\n", {}},
    };
    for (const Case& c : cases) {
        const Found found = findAndParse(c.given);
        // Fatal, because the next checks dereference the optional.
        ASSERT_TRUE(found.variables.has_value()) << c.what;
        EXPECT_EQ(*found.variables, c.variables) << c.what;
        EXPECT_EQ(found.uncooked, c.uncooked) << c.what;
        if (c.asToday) {
            // The table fixes what the variables are; this also ties them to a plain parse of the
            // whole text, so the two cannot drift apart unnoticed.
            EXPECT_EQ(*found.variables, *parse(c.given)) << c.what << ": not as today";
        }
    }
}

// Not recognised, the text is the whole stretch given, never copied; only a
// request whose form has two parts, or a chunked body, is assembled.
TEST(FormText, OnlyATwoPartFormIsAssembled) {
    struct Case {
        std::string given;
        std::size_t start, length;
        // When true, length counts the assembled text without its terminator: "a=1", "&" and "b=2"
        // make 7. The start in such a row is only a filler.
        bool assembled;
    };
    // The s suffix keeps the zero byte and what follows it, 7 bytes in all; a plain literal would
    // stop after "a=1". As the text is not recognised, its length stays 7, whereas a recognised
    // one is cut at the zero.
    const std::string withZero = "a=1\0b=2"s;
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
        // A new one for each case, so no result of an earlier text can pass for this one's.
        FormText form;
        ASSERT_TRUE(findFormText(c.given.data(), c.given.size(), form)) << visible(c.given);
        EXPECT_EQ(form.assembled != nullptr, c.assembled) << visible(c.given);
        // An assembled form does not lie in given, so an offset into given says nothing about it.
        if (!c.assembled) {
            EXPECT_EQ(form.start, c.start) << visible(c.given);
        }
        EXPECT_EQ(form.length, c.length) << visible(c.given);
    }
}

// A recognised text ends at its first zero byte, as the parser's text does.
TEST(FormText, ARecognisedTextEndsAtItsFirstZeroByte) {
    // The zero byte falls in the query, in the body and in a header. In the third text the end
    // comes before the empty line, so there is no body: "b=2" gives no variable and the type,
    // though named before the zero, is not reported.
    const std::string cases[] = {
        "https://x/?a=1&b\0=2"s,
        "POST /?a=1 HTTP/1.1\n\nb\0=2"s,
        "POST /?a=1 HTTP/1.1\nContent-Type: text/plain\0\n\nb=2"s,
    };
    // Matched to cases by index, so the two arrays must keep the same length and order.
    const Variables expected[] = {
        {{"a", "1"}, {"b", ""}},
        {{"a", "1"}, {"b", ""}},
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
    // With both a query and a body the form has to be assembled, which is what makes findFormText
    // allocate.
    const std::string given = "POST /?a=1 HTTP/1.1\r\n\r\nb=22";
    // Taken before form exists, so the count after the inner block shows whatever the failed
    // attempt left behind.
    const long live = engineLiveBlocks();
    {
        // Lives in a block of its own so that it is destroyed before the live blocks are counted
        // again.
        FormText form;
        failAllocation(1);
        // The result is kept and checked only after the failure is turned off, so the checks
        // themselves run with allocation working.
        const bool found = findFormText(given.data(), given.size(), form);
        failAllocation(0);
        EXPECT_FALSE(found);
        EXPECT_EQ(form.wanted, 9u); // "a=1", "&", the body's four bytes and the terminator
        EXPECT_EQ(form.assembled, nullptr);
    }
    EXPECT_EQ(engineLiveBlocks(), live);
}

} // namespace
