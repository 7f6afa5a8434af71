// Runs arbitrary bytes through the engine's whole path as sorvane-cook does:
// finding the form text, white-space removal, decoding, the listing and the
// TAB record, then freeing. Beyond what the sanitizers catch, it checks what
// that path promises of every text: the number of variables, the record's
// separators, the listing's lines, that a text not recognised as a URL, a
// bare query or fragment, a request or a bare multipart body cooks byte for
// byte as it would without that step, and that no engine block outlives the
// run. Each input, and each value it gives, is also looked inside: every line
// of what a value holds carries the marker, and the listing with those lines
// is the plain one with them after each value. Each input also goes through the multipart reading
// as the rest of a body, bare or a chunked request's, whose parts the fuzzer's bytes make.
#include "form_text.h"
#include "inside_listing.h"
#include "listing.h"
#include "memory.h"
#include "query_parser.h"
#include "report_error.h"
#include "streamed_output.h"
#include "tab_record.h"
#include "white_space.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int errorsReported;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "engine_fuzzer: %s\n", what);
    std::fflush(stderr);
    __builtin_trap();
}

void check(bool holds, const char* what) {
    if (!holds)
        fail(what);
}

// Counted byte by byte, apart from the parser's own counting: every "&" ends a
// piece, and the end of the text ends one more unless the text ends with "&".
long piecesOf(const char* text) {
    const std::size_t length = std::strlen(text);
    if (length == 0)
        return 0;
    long ampersands = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] == '&')
            ++ampersands;
    return text[length - 1] == '&' ? ampersands : ampersands + 1;
}

struct Written {
    long tabs = 0;
    long lineFeeds = 0;
    long carriageReturns = 0;
    std::string bytes;
};

// Runs write into a stream held in memory and counts the bytes of interest.
template <typename Write> Written writtenBy(Write write) {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&bytes, &size);
    check(stream != nullptr, "open_memstream failed");
    write(stream);
    check(!std::ferror(stream), "a write to the memory stream failed");
    check(std::fclose(stream) == 0, "closing the memory stream failed");
    Written counts;
    counts.bytes.assign(bytes, size);
    for (std::size_t i = 0; i < size; ++i) {
        counts.tabs += bytes[i] == '\t';
        counts.lineFeeds += bytes[i] == '\n';
        counts.carriageReturns += bytes[i] == '\r';
    }
    std::free(bytes); // open_memstream's own block, not the engine's
    return counts;
}

// sorvane-cook's way: each variable written as it is decoded, no list kept.
std::string streamedOutput(const char* text, bool tab) {
    const std::size_t length = std::strlen(text);
    const PieceCount counted = countPieces(text, length);
    return writtenBy([&](std::FILE* stream) {
               BlockWriter out(stream);
               if (!tab)
                   writeListingHeader(out, static_cast<int>(counted.pieces));
               StreamedOutput streamed{out, tab, true};
               check(decodeEachVar(text, length, counted, writeStreamedVar, &streamed),
                     "decodeEachVar failed on a text it can hold");
           })
        .bytes;
}

std::string lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmedText(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && isWhiteSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Told apart from the engine's own reading, line by line: a bare multipart
// body is, past leading white space, a line "--" and 1 to 70 bytes that are
// not white space, ending in a line feed; then header lines, up to an empty
// one, a delimiter line ("--" and the boundary, "--" when it closes, then
// nothing but spaces and TABs) or the end, each header going on over the
// lines after it that start with a space or a TAB, of which the first
// Content-Disposition has the type form-data. Zero bytes are bytes like any
// other in it.
bool bareMultipart(const std::string& given) {
    std::size_t at = 0;
    while (at < given.size() && isWhiteSpace(given[at]))
        ++at;
    const std::string text = given.substr(at);
    const std::size_t feed = text.find('\n');
    if (text.rfind("--", 0) != 0 || feed == std::string::npos)
        return false;
    std::string boundary = text.substr(2, feed - 2);
    if (!boundary.empty() && boundary.back() == '\r')
        boundary.pop_back();
    if (boundary.empty() || boundary.size() > 70)
        return false;
    for (char c : boundary)
        if (isWhiteSpace(c))
            return false;
    // The lines after the first, their line breaks dropped.
    std::vector<std::string> lines;
    for (std::size_t line = feed + 1; line < text.size();) {
        const std::size_t end = text.find('\n', line);
        std::string header = text.substr(line, end == std::string::npos ? end : end - line);
        if (!header.empty() && header.back() == '\r')
            header.pop_back();
        lines.push_back(header);
        if (end == std::string::npos)
            break;
        line = end + 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string header = lines[i];
        if (header.rfind("--" + boundary, 0) == 0) {
            std::string rest = header.substr(2 + boundary.size());
            if (rest.rfind("--", 0) == 0)
                rest = rest.substr(2);
            if (rest.find_first_not_of(" \t") == std::string::npos)
                return false; // a delimiter: the first part has ended
        }
        if (header.empty())
            return false;
        while (i + 1 < lines.size() && !lines[i + 1].empty() &&
               (lines[i + 1][0] == ' ' || lines[i + 1][0] == '\t'))
            header += lines[++i];
        const std::size_t colon = header.find(':');
        if (colon != std::string::npos &&
            lowered(header.substr(0, colon)) == "content-disposition") {
            const std::string value = trimmedText(header.substr(colon + 1));
            return lowered(trimmedText(value.substr(0, value.find(';')))) == "form-data";
        }
    }
    return false;
}

// Told apart from the engine's own reading, by splitting the first line: the
// text, past leading white space, is a URL, a bare query or fragment, or a
// request line "METHOD SP target SP HTTP/1.0" or "HTTP/1.1" ending in a line feed.
bool recognisable(const std::string& given) {
    std::size_t at = 0;
    while (at < given.size() && isWhiteSpace(given[at]))
        ++at;
    const std::string text = given.substr(at);
    if (text.empty())
        return false;
    if (text[0] == '?' || text[0] == '#')
        return true;
    std::string lower = text.substr(0, 8);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0)
        return true;
    const std::size_t feed = text.find('\n');
    if (feed == std::string::npos)
        return false;
    std::string line = text.substr(0, feed);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos || line.find(' ', second + 1) != std::string::npos)
        return false;
    const std::string method = line.substr(0, first);
    const std::string target = line.substr(first + 1, second - first - 1);
    const std::string version = line.substr(second + 1);
    if (method.empty() || method[0] < 'A' || method[0] > 'Z' || target.empty())
        return false;
    for (char c : method)
        if (!std::isupper(static_cast<unsigned char>(c)) &&
            !std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    for (char c : target)
        if (static_cast<unsigned char>(c) <= 32 || c == 127)
            return false;
    return version == "HTTP/1.0" || version == "HTTP/1.1";
}

// The listing and the record of the form found in text, cooked in place.
struct Cooked {
    bool parsed = false;
    std::string listing, record;
};

Cooked cookFound(char* text, FormText& form) {
    int16_t count = 0;
    CgiVar* list = decodeFoundForm(text, form, &count);
    Cooked cooked;
    if (!list)
        return cooked;
    cooked.parsed = true;
    cooked.listing = writtenBy([&](std::FILE* stream) {
                         writeListing(stream, count, list);
                         BlockWriter out(stream);
                         writeUncookedBody(out, form.uncooked);
                     }).bytes;
    cooked.record =
        writtenBy([&](std::FILE* stream) { writeTabRecord(stream, count, list); }).bytes;
    freeCgiVars(list, count);
    return cooked;
}

// sorvane-cook's way with the form found in given: the form text's variables
// and then the parts', each written as it is decoded, no list kept.
std::string streamedFound(const std::string& given, bool tab) {
    std::string writable = given;
    writable.push_back('\0');
    FormText form;
    check(findFormText(given.data(), given.size(), form), "findFormText failed the second time");
    char* text = formTextIn(writable.data(), form);
    const std::size_t length = removeWhitespaceLength(text);
    const PieceCount counted = countPieces(text, length);
    PartBlocks blocks;
    check(startFoundParts(form, blocks), "the parts' blocks could not be had");
    return writtenBy([&](std::FILE* stream) {
               BlockWriter out(stream);
               StreamedOutput streamed{out, tab, true};
               check(decodeEachVar(text, length, counted, writeStreamedVar, &streamed),
                     "decodeEachVar failed on a form text it can hold");
               StreamedOutput parts{out, tab, counted.pieces == 0};
               check(eachFoundPartVar(writable.data(), form, blocks, writeStreamedVar, &parts),
                     "the parts failed to stream");
               if (!tab)
                   writeUncookedBody(out, form.uncooked);
           })
        .bytes;
}

// A multipart form cooked with one of its allocations made to fail, the nth:
// whether it failed, told once and with nothing left allocated.
bool cookFailsAt(const std::string& given, unsigned long nth) {
    const long live = engineLiveBlocks();
    std::string writable = given;
    writable.push_back('\0');
    FormText form;
    check(findFormText(given.data(), given.size(), form), "findFormText failed");
    errorsReported = 0;
    failAllocation(nth);
    int16_t count = 0;
    CgiVar* list = decodeFoundForm(writable.data(), form, &count);
    failAllocation(0);
    const bool failed = list == nullptr;
    freeCgiVars(list, count);
    check(engineLiveBlocks() == live, "a failed multipart cook left a block allocated");
    check(!failed || errorsReported == 1, "a failed multipart cook was not told once");
    errorsReported = 0;
    return failed;
}

// A multipart form cooked with its allocations failing in turn (a sample of
// them when there are many: a cook of many parts takes two a part), and the
// cook that succeeds gives, streamed as the tool does, what its list gives.
void checkMultipartCook(const std::string& given, const Cooked& cooked) {
    if (!cooked.parsed)
        return; // too many variables, told before anything is asked for
    const unsigned long before = engineAllocations();
    check(!cookFailsAt(given, 0), "a multipart cook failed with memory to spare");
    const unsigned long made = engineAllocations() - before;
    for (unsigned long nth = 1; nth <= made; nth = nth < 8 || made < 64 ? nth + 1 : nth * 2)
        check(cookFailsAt(given, nth), "a multipart cook's allocation failed unnoticed");
    check(cookFailsAt(given, made), "a multipart cook's last allocation failed unnoticed");
    check(!cookFailsAt(given, made + 1), "a multipart cook asked for more memory than before");
    check(streamedFound(given, false) == cooked.listing,
          "the streamed listing of a multipart form differs from its list's");
    check(streamedFound(given, true) == cooked.record,
          "the streamed record of a multipart form differs from its list's");
}

// Each allocation of the form step failing in turn, until it needs no more:
// each failure told, with nothing left allocated; the last one the assembled
// text's, which has room for the form found and its terminator.
void checkFailedAssembly(const std::uint8_t* data, std::size_t size, const FormText& form) {
    std::size_t lastWanted = 0;
    for (unsigned long nth = 1;; ++nth) {
        const long live = engineLiveBlocks();
        bool found = false;
        {
            FormText failing;
            failAllocation(nth);
            found = findFormText(reinterpret_cast<const char*>(data), size, failing);
            failAllocation(0);
            if (!found) {
                check(failing.wanted > 0, "a failed assembly was not told");
                check(!failing.assembled, "a failed assembly kept its block");
                lastWanted = failing.wanted;
            }
        }
        check(engineLiveBlocks() == live, "a failed assembly left a block allocated");
        if (found)
            break;
        check(nth < 8, "the form step kept failing");
    }
    check(lastWanted > form.length, "the assembled text's block has no room for the form");
}

// The form step over the data, zero bytes and all, read straight from the
// fuzzer's own block, which is exactly that long: where it finds the form,
// and that a text it does not recognise cooks exactly as without it.
void checkFormStep(const std::uint8_t* data, std::size_t size, const char* reference) {
    const std::string given(reinterpret_cast<const char*>(data), size);
    std::string writable = given;
    FormText form;
    check(findFormText(reinterpret_cast<const char*>(data), size, form),
          "findFormText failed with memory to spare");
    const bool whole = !form.assembled && form.start == 0 && form.length == size;
    const std::size_t zero = given.find('\0');
    // A bare multipart body's form text is the empty one at the text's end.
    const bool bareParts = form.multipart.boundaryLength > 0 && form.length == 0;
    check(zero == std::string::npos || whole || form.assembled || bareParts ||
              form.start + form.length <= zero,
          "a recognised text's form runs past its first zero byte");
    check(form.assembled || form.start + form.length <= size, "the form runs past the text");
    const char* text = reinterpret_cast<const char*>(data);
    check(!form.uncooked.type || (form.uncooked.type >= text &&
                                  form.uncooked.type + form.uncooked.length <= text + size),
          "the uncooked body's type is not within the text");
    check(!(form.uncooked.type && form.uncooked.cutShort), "a body both not cooked and cut short");
    const bool recognised = bareMultipart(given) || recognisable(given.substr(0, zero));
    check(recognised != whole, "the form step recognises otherwise than the first line's split");
    if (form.assembled) {
        check(std::strlen(form.assembled) == form.length, "the assembled text's length is wrong");
        check(form.length <= size, "the assembled text is longer than the text allows");
        checkFailedAssembly(data, size, form);
    }
    const bool multipart = form.multipart.boundaryLength > 0;
    check(!multipart || (form.multipart.start + form.multipart.length <= size &&
                         form.multipart.boundaryStart + form.multipart.boundaryLength <= size),
          "the multipart body is not within the text");
    check(!(multipart && form.assembled), "a multipart body's form was assembled");
    writable.push_back('\0');
    const std::string uncooked =
        form.uncooked.type ? std::string(form.uncooked.type, form.uncooked.length) : "";
    const Cooked cooked = cookFound(writable.data(), form);
    if (form.uncooked.type)
        check(std::string(form.uncooked.type, form.uncooked.length) == uncooked,
              "cooking the form changed the uncooked body's type");
    if (multipart)
        checkMultipartCook(given, cooked);
    if (!whole)
        return;
    std::string plain = reference;
    FormText asItStands; // the whole text, as a form text
    asItStands.length = plain.size();
    const Cooked today = cookFound(plain.data(), asItStands);
    check(cooked.parsed == today.parsed, "a text not recognised parses otherwise");
    check(cooked.listing == today.listing, "a text not recognised lists otherwise");
    check(cooked.record == today.record, "a text not recognised records otherwise");
}

// The data as the rest of a multipart body whose boundary is "b", after the
// headers of a first part: bare, or the body of a chunked request when the
// first byte is odd, framed or not as the data happens to be. The whole goes
// into a block of its own size, so a read past it is caught.
void checkMultipartPath(const std::uint8_t* data, std::size_t size) {
    static const char bare[] = "--b\r\nContent-Disposition: form-data; name=\"x\"\r\n";
    static const char request[] = "POST /?q=1 HTTP/1.1\r\nContent-Type: multipart/form-data; "
                                  "boundary=b\r\nTransfer-Encoding: chunked\r\n\r\n";
    const bool chunked = size > 0 && data[0] % 2 == 1;
    const std::string head = chunked ? request : bare;
    const std::size_t length = head.size() + size;
    char* text =
        static_cast<char*>(std::malloc(length)); // not the engine's: its blocks are counted
    check(text != nullptr, "malloc failed for the multipart text");
    std::memcpy(text, head.data(), head.size());
    if (size > 0)
        std::memcpy(text + head.size(), data, size);
    {
        FormText form;
        check(findFormText(text, length, form), "findFormText failed on a multipart text");
        // A chunked body that holds no more than white space is no body.
        const bool queryAlone = chunked && form.multipart.boundaryLength == 0 &&
                                std::string(text + form.start, form.length) == "q=1";
        check(form.multipart.boundaryLength > 0 || queryAlone,
              "a multipart text was not recognised");
        check(!form.assembled, "a multipart text's form was assembled");
        check(!form.uncooked.type, "a multipart body was named as not cooked");
        std::string writable(text, length);
        writable.push_back('\0');
        errorsReported = 0;
        const Cooked cooked = cookFound(writable.data(), form);
        check(cooked.parsed || errorsReported == 1, "a multipart form neither parsed nor told why");
        if (cooked.parsed && !chunked)
            check(cooked.listing.rfind("x:  ", 0) == 0, "the first part is not the first variable");
        if (form.multipart.boundaryLength)
            checkMultipartCook(std::string(text, length), cooked);
    }
    std::free(text);
}

} // namespace

// Only recorded: a message is expected exactly when the parser gives up.
void reportError(const char*, const char*) {
    ++errorsReported;
}

// The lines of what a value holds; each starts with the marker and ends with
// a line feed.
static std::string insideLinesOf(const char* value, std::size_t length) {
    const Written lines = writtenBy([&](std::FILE* stream) {
        BlockWriter out(stream);
        writeInsideLines(out, value, length);
    });
    const std::string& bytes = lines.bytes;
    check(bytes.empty() || bytes.back() == '\n', "what a value holds does not end a line");
    for (std::size_t at = 0; at < bytes.size(); at = bytes.find('\n', at) + 1)
        check(bytes.compare(at, 6, "    | ") == 0, "a line of what a value holds lacks the marker");
    return bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const long liveBefore = engineLiveBlocks();
    errorsReported = 0;

    // The text ends at its first zero byte, as the tool reads it.
    const void* zero = std::memchr(data, 0, size);
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data) : size;
    char* text = static_cast<char*>(engineAlloc(length + 1));
    check(text != nullptr, "engineAlloc failed for the text");
    std::memcpy(text, data, length);
    text[length] = '\0';

    // Before the parse: the text with its white space, as the form step sees it.
    checkFormStep(data, size, text);
    checkMultipartPath(data, size);
    errorsReported = 0;

    removeWhitespace(text);
    // Counted before the parser runs, since it consumes the text.
    const long pieces = piecesOf(text);
    const std::string parsed = text;

    // Tallied in three stretches, cut where the data says, as the tool's
    // reading threads tally it, the text counts as it counts whole; the data
    // itself is plain exactly when it holds no white space and no zero byte.
    const std::size_t textLength = parsed.size();
    const std::size_t firstCut = size > 0 ? data[0] % (textLength + 1) : 0;
    const std::size_t secondCut =
        size > 1 ? firstCut + data[1] % (textLength - firstCut + 1) : firstCut;
    PieceTally tally = tallyPieces(parsed.data(), 0, firstCut);
    joinTally(tally, tallyPieces(parsed.data(), firstCut, secondCut));
    joinTally(tally, tallyPieces(parsed.data(), secondCut, textLength));
    const PieceCount whole = countPieces(parsed.data(), textLength);
    const PieceCount joined = countOfTally(tally, textLength);
    check(tally.plain, "a text without white space tallies as not plain");
    check(joined.pieces == whole.pieces && joined.longest == whole.longest,
          "the joined tallies count otherwise than countPieces");
    bool special = false;
    for (std::size_t i = 0; i < size; ++i)
        special = special || data[i] == 0 || isWhiteSpace(static_cast<char>(data[i]));
    check(tallyPieces(reinterpret_cast<const char*>(data), 0, size).plain == !special,
          "the tally of the data tells white space or a zero byte wrongly");

    const int16_t untouched = -1;
    int16_t count = untouched;
    CgiVar* list = decodeandaccomodatedata(text, &count);
    if (pieces > maxCgiVars) {
        check(list == nullptr, "more than 32767 pieces, yet the parser returned a list");
        check(count == untouched, "the parser failed but changed the count");
        check(errorsReported == 1, "too many pieces, but not exactly one error reported");
    } else {
        check(list != nullptr, "the parser returned null for a text it can hold");
        check(errorsReported == 0, "the parser succeeded but reported an error");
        check(count == pieces, "the count differs from the number of pieces");

        // Named lines: each variable ends with at least one line feed.
        FormatSettings settings = formatSettings;
        settings.outputMode = 0;
        const Written listing =
            writtenBy([&](std::FILE* stream) { writeListing(stream, count, list, settings); });
        check(listing.lineFeeds >= count, "the listing has fewer line feeds than variables");

        // White space in a value becomes a space, so TABs only separate values.
        const Written record =
            writtenBy([&](std::FILE* stream) { writeTabRecord(stream, count, list); });
        check(record.tabs == (count == 0 ? 0 : count - 1),
              "the TAB record does not hold one TAB between each two values");
        check(record.lineFeeds == 0, "the TAB record holds a line feed");
        check(record.carriageReturns == 0, "the TAB record holds a carriage return");

        // The streamed output is byte for byte what the list gives.
        const Written plain =
            writtenBy([&](std::FILE* stream) { writeListing(stream, count, list); });
        check(streamedOutput(parsed.c_str(), false) == plain.bytes,
              "the streamed listing differs from the listing of the list");
        check(streamedOutput(parsed.c_str(), true) == record.bytes,
              "the streamed TAB record differs from the record of the list");

        // Looking inside: the plain entry of each value, then its marked lines.
        std::string expected;
        for (int i = 0; i < count; ++i) {
            expected +=
                writtenBy([&](std::FILE* stream) { writeListing(stream, 1, list + i); }).bytes;
            expected += insideLinesOf(list[i].value, std::strlen(list[i].value));
        }
        check(writtenBy([&](std::FILE* stream) {
                  writeListing(stream, count, list, formatSettings, true);
              }).bytes == expected,
              "the listing with what its values hold differs from its entries and their lines");

        freeCgiVars(list, count);
    }
    // The data itself as one value, zero bytes and all.
    insideLinesOf(reinterpret_cast<const char*>(data), size);
    engineFree(text);
    check(engineLiveBlocks() == liveBefore, "engine blocks left allocated after freeing");
    return 0;
}
