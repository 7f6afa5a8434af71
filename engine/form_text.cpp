#include "form_text.h"

#include "memory.h"
#include "multipart_body.h"
#include "text_span.h"

#include <cstdint>
#include <cstring>

namespace {

// What follows the first "?" of a URL or a request target up to its "#";
// null begin when it has no "?" there.
Span queryOf(Span url) {
    const char* fragment = find(url, '#');
    const char* mark = find(Span{url.begin, fragment}, '?');
    if (mark == fragment)
        return Span{nullptr, nullptr};
    return Span{mark + 1, fragment};
}

// The form of a whole URL: its query; without one, a fragment that holds a
// "=", as an OAuth redirect carries its answer; otherwise nothing.
Span formOfUrl(Span url) {
    const Span query = queryOf(url);
    if (query.begin)
        return query;
    const char* mark = find(url, '#');
    if (mark == url.end)
        return Span{url.end, url.end};
    const Span fragment{mark + 1, url.end};
    if (find(fragment, '=') == fragment.end)
        return Span{url.end, url.end};
    return fragment;
}

// What a request line and its headers tell of a request.
struct Request {
    Span target;
    Span body;        // empty, at the end, when there is no empty line
    Span contentType; // null begin when there is no such header
    bool chunked = false;
    bool emptyLine = false; // the headers end, and a body follows
};

bool isMethodByte(char c, bool first) {
    return (c >= 'A' && c <= 'Z') || (!first && ((c >= '0' && c <= '9') || c == '-' || c == '_'));
}

// A byte of a request target: anything printable but the space.
bool isTargetByte(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte > 32 && byte != 127;
}

// An HTTP/1.x request line, "METHOD SP target SP HTTP/1.0" or "HTTP/1.1"
// ending in CR LF or LF, the method in upper case. Returns where the headers
// start, null when the text does not start so. A zero byte fits nowhere in
// the line, so the line is read whole before the text's end is known.
const char* readRequestLine(Span text, Request& request) {
    const char* at = text.begin;
    if (at == text.end || !isMethodByte(*at, true))
        return nullptr;
    while (at < text.end && isMethodByte(*at, at == text.begin))
        ++at;
    if (at == text.end || *at != ' ')
        return nullptr;
    const char* target = ++at;
    while (at < text.end && isTargetByte(*at))
        ++at;
    if (at == target || at == text.end || *at != ' ')
        return nullptr;
    request.target = Span{target, at};
    ++at;
    static const char version[] = "HTTP/1.";
    const std::size_t versionSize = sizeof version - 1;
    if (static_cast<std::size_t>(text.end - at) < versionSize + 2 ||
        std::memcmp(at, version, versionSize) != 0 ||
        (at[versionSize] != '0' && at[versionSize] != '1'))
        return nullptr;
    at += versionSize + 1;
    if (*at == '\n')
        return at + 1;
    if (*at == '\r' && text.end - at >= 2 && at[1] == '\n')
        return at + 2;
    return nullptr;
}

// The headers from at up to the first empty line, and the body after it.
void readHeaders(Span text, const char* at, Request& request) {
    request.body = Span{text.end, text.end};
    while (at < text.end) {
        const char* next = nullptr;
        const char* end = lineEnd(text, at, &next);
        if (end == at) { // the empty line: the body follows it
            request.body = Span{next, text.end};
            request.emptyLine = true;
            break;
        }
        const char* colon = find(Span{at, end}, ':');
        const Span name{at, colon};
        if (colon < end) {
            const Span value = trimmed(Span{colon + 1, end});
            // The first Content-Type counts; a repeated one is a fault of the sender's.
            if (!request.contentType.begin && equalsAnyCase(name, "content-type"))
                request.contentType = value;
            else if (equalsAnyCase(name, "transfer-encoding") && equalsAnyCase(value, "chunked"))
                request.chunked = true;
        }
        at = next;
    }
}

// A body is cooked when the request names no type for it, or the form type.
bool isFormBody(Span contentType) {
    if (!contentType.begin || contentType.begin == contentType.end)
        return true;
    const Span media = trimmed(Span{contentType.begin, find(contentType, ';')});
    return equalsAnyCase(media, "application/x-www-form-urlencoded");
}

void append(char*& out, Span span) {
    std::memcpy(out, span.begin, span.size());
    out += span.size();
}

int hexDigit(char c) {
    const char lower = lowerCase(c);
    if (lower >= '0' && lower <= '9')
        return lower - '0';
    if (lower >= 'a' && lower <= 'f')
        return lower - 'a' + 10;
    return -1;
}

// Hands the data of a chunked body to take, a stretch at a time: each chunk
// a size in hexadecimal (an extension after ";" ignored) and a line end, its
// bytes and a line end, up to the chunk of size 0; trailers after it are
// headers, not form. Where the framing is broken, the rest goes as it stands,
// so nothing is lost; a chunk cut short by the end of the text gives what
// there is of it. Stops early when take returns false.
template <typename Take> void eachChunk(Span body, Take take) {
    const char* at = body.begin;
    while (at < body.end) {
        const char* line = at;
        std::size_t size = 0;
        bool digits = false;
        for (int digit; at < body.end && (digit = hexDigit(*at)) >= 0; ++at) {
            digits = true;
            // A size beyond the body is as good as the body's own, and cannot overflow.
            size = size > body.size() / 16 ? body.size() + 1
                                           : size * 16 + static_cast<std::size_t>(digit);
        }
        const char* next = nullptr;
        const char* end = lineEnd(body, at, &next);
        const bool extension = at == end || *at == ';' || *at == ' ' || *at == '\t';
        if (!digits || !extension) {
            take(Span{line, body.end}); // not a chunk's size line
            return;
        }
        if (size == 0)
            return;
        at = next;
        const std::size_t left = static_cast<std::size_t>(body.end - at);
        const std::size_t taken = size < left ? size : left;
        if (!take(Span{at, at + taken}))
            return;
        at += taken;
        if (at == body.end)
            return;
        if (*at == '\n') {
            at += 1;
        } else if (*at == '\r' && body.end - at >= 2 && at[1] == '\n') {
            at += 2;
        } else {
            take(Span{at, body.end}); // the size was not the chunk's
            return;
        }
    }
}

void appendDechunked(char*& out, Span body) {
    eachChunk(body, [&out](Span data) {
        append(out, data);
        return true;
    });
}

// Whether a body holds nothing but white space, once de-chunked when it is
// chunked: such a body is no body, and gets no note.
bool isEmptyBody(Span body, bool chunked) {
    if (!chunked)
        return holdsOnlyWhiteSpace(body);
    bool empty = true;
    eachChunk(body, [&empty](Span data) {
        empty = holdsOnlyWhiteSpace(data);
        return empty;
    });
    return empty;
}

bool useStretch(Span text, Span form, FormText& found) {
    found.start = static_cast<std::size_t>(form.begin - text.begin);
    found.length = form.size();
    return true;
}

char* allocateFormBlock(std::size_t size, FormText& found) {
    char* block = static_cast<char*>(engineAlloc(size));
    if (!block)
        found.wanted = size;
    return block;
}

// The form of a multipart body, after what comes before it (a request's
// query, or nothing, the empty stretch at the given text's end): that, and
// the body, whose parts are read from where it stands.
bool formOfMultipart(const char* text, Span before, Span body, Span boundary, bool chunked,
                     FormText& found) {
    found.start = static_cast<std::size_t>(before.begin - text);
    found.length = before.size();
    MultipartForm& multipart = found.multipart;
    multipart.start = static_cast<std::size_t>(body.begin - text);
    multipart.length = body.size();
    multipart.boundaryStart = static_cast<std::size_t>(boundary.begin - text);
    multipart.boundaryLength = boundary.size();
    multipart.chunked = chunked;
    return true;
}

// The form of a request: the target's query, then the body when it is cooked.
// A multipart body runs to the end of all that was given, end, zero bytes
// included: its files are often binary.
bool formOfRequest(Span text, const char* end, const Request& request, FormText& found) {
    Span query = queryOf(request.target);
    if (!query.begin)
        query = Span{request.target.end, request.target.end};
    const Span boundary = multipartBoundary(request.contentType);
    const Span body =
        boundary.begin && request.emptyLine ? Span{request.body.begin, end} : request.body;
    if (isEmptyBody(body, request.chunked))
        return useStretch(text, query, found);
    if (boundary.begin)
        return formOfMultipart(text.begin, query, body, boundary, request.chunked, found);
    if (!isFormBody(request.contentType)) {
        found.uncooked = UncookedBody{request.contentType.begin, request.contentType.size()};
        return useStretch(text, query, found);
    }
    if (query.size() == 0 && !request.chunked)
        return useStretch(text, request.body, found);

    // A de-chunked body is never longer than the chunked one. The query's
    // variables end where an "&" joins the body's on, unless one ends them.
    const bool joined = query.size() > 0 && query.end[-1] != '&';
    const std::size_t size = query.size() + (joined ? 1 : 0) + request.body.size() + 1;
    char* assembled = allocateFormBlock(size, found);
    if (!assembled)
        return false;
    char* out = assembled;
    append(out, query);
    if (joined)
        *out++ = '&';
    if (request.chunked)
        appendDechunked(out, request.body);
    else
        append(out, request.body);
    *out = '\0';
    found.assembled = assembled;
    found.length = static_cast<std::size_t>(out - assembled);
    return true;
}

Span bodyOf(const char* text, const FormText& form) {
    const char* body = text + form.multipart.start;
    return Span{body, body + form.multipart.length};
}

Span boundaryOf(const char* text, const FormText& form) {
    const char* boundary = text + form.multipart.boundaryStart;
    return Span{boundary, boundary + form.multipart.boundaryLength};
}

} // namespace

FormText::~FormText() {
    engineFree(assembled);
}

bool findFormText(const char* text, std::size_t length, FormText& form) {
    form.start = 0;
    form.length = length;
    Span given{text, text + length};
    while (given.begin < given.end && isWhiteSpace(*given.begin))
        ++given.begin;
    if (given.begin == given.end)
        return true;
    const char first = *given.begin;
    Request request;
    const bool url = startsWithAnyCase(given, "http://") || startsWithAnyCase(given, "https://");
    const char* headers =
        url || first == '?' || first == '#' ? nullptr : readRequestLine(given, request);
    if (!url && first != '?' && first != '#' && !headers) {
        // A bare multipart body runs to the text's end, zero bytes included.
        Span boundary;
        if (first == '-' && isBareMultipartBody(given, &boundary))
            return formOfMultipart(text, Span{text + length, text + length}, given, boundary, false,
                                   form);
        return true; // a form text: cooked as it stands
    }

    // Recognised: the text ends at its first zero byte, as it does for the parser.
    const Span whole{text, find(Span{text, text + length}, '\0')};
    given.end = whole.end;
    if (url)
        return useStretch(whole, formOfUrl(given), form);
    if (first == '?' || first == '#') {
        const Span rest{given.begin + 1, given.end};
        return useStretch(whole, Span{rest.begin, find(rest, '#')}, form);
    }
    readHeaders(given, headers, request);
    return formOfRequest(whole, text + length, request, form);
}

char* formTextIn(char* text, FormText& form) {
    MultipartForm& multipart = form.multipart;
    if (multipart.boundaryLength) {
        char* body = text + multipart.start;
        // A chunk's data always stands after its size line, so the data
        // moved down to out never reaches bytes not yet read.
        if (multipart.chunked) {
            char* out = body;
            eachChunk(Span{body, body + multipart.length}, [&out](Span data) {
                std::memmove(out, data.begin, data.size());
                out += data.size();
                return true;
            });
            multipart.length = static_cast<std::size_t>(out - body);
            multipart.chunked = false;
        }
        multipart.counted = countMultipartVars(bodyOf(text, form), boundaryOf(text, form));
        form.uncooked.cutShort = !multipart.counted.closed;
    }
    if (form.assembled)
        return form.assembled;
    text[form.start + form.length] = '\0';
    return text + form.start;
}

namespace {

bool keepPartVar(void* context, const PartVar& part) {
    CgiVarList& list = *static_cast<CgiVarList*>(context);
    return keepCgiVar(list, part.name.begin, part.name.size(), part.head.begin, part.head.size(),
                      part.tail.begin, part.tail.size());
}

// A value in two stretches is joined for take; one in one stretch goes as
// it stands.
struct PartsToTaker {
    VarTaker take;
    void* context;
    char* joined;
};

bool takePartVar(void* context, const PartVar& part) {
    const PartsToTaker& taker = *static_cast<PartsToTaker*>(context);
    if (part.head.size() == 0 || part.tail.size() == 0) {
        const Span value = part.head.size() ? part.head : part.tail;
        return taker.take(taker.context, part.name.begin, part.name.size(), value.begin,
                          value.size());
    }
    std::memcpy(taker.joined, part.head.begin, part.head.size());
    std::memcpy(taker.joined + part.head.size(), part.tail.begin, part.tail.size());
    return taker.take(taker.context, part.name.begin, part.name.size(), taker.joined,
                      part.head.size() + part.tail.size());
}

char* allocatePartBlock(std::size_t size) {
    char* block = static_cast<char*>(engineAlloc(size + 1));
    if (!block)
        reportNoMemoryForVars();
    return block;
}

} // namespace

CgiVar* decodeFoundForm(char* text, FormText& form, int16_t* count) {
    char* formText = formTextIn(text, form);
    if (!form.multipart.boundaryLength) {
        removeWhitespace(formText);
        return decodeandaccomodatedata(formText, count);
    }
    const std::size_t length = removeWhitespaceLength(formText);
    const PieceCount counted = countPieces(formText, length);
    const PieceCount all{counted.pieces + form.multipart.counted.vars, counted.longest};
    CgiVarList list;
    if (!withinVarLimit(all) || !startCgiVars(list, all.pieces))
        return nullptr;
    const EngineBlock scratch{allocatePartBlock(form.multipart.counted.scratch)};
    if (!scratch.block || !decodeEachVar(formText, length, counted, keepEachVar, &list) ||
        !eachMultipartVar(bodyOf(text, form), boundaryOf(text, form),
                          static_cast<char*>(scratch.block), keepPartVar, &list)) {
        freeCgiVars(list.cgivars, list.made);
        return nullptr;
    }
    formText[0] = '\0';
    *count = list.made;
    return list.cgivars;
}

PartBlocks::~PartBlocks() {
    engineFree(scratch);
    engineFree(joined);
}

bool startFoundParts(const FormText& form, PartBlocks& blocks) {
    if (!form.multipart.boundaryLength)
        return true;
    blocks.scratch = allocatePartBlock(form.multipart.counted.scratch);
    if (!blocks.scratch)
        return false;
    blocks.joined = allocatePartBlock(form.multipart.counted.joined);
    return blocks.joined != nullptr;
}

bool eachFoundPartVar(const char* text, const FormText& form, PartBlocks& blocks, VarTaker take,
                      void* context) {
    if (!form.multipart.boundaryLength)
        return true;
    PartsToTaker taker{take, context, blocks.joined};
    return eachMultipartVar(bodyOf(text, form), boundaryOf(text, form), blocks.scratch, takePartVar,
                            &taker);
}
