#include "multipart_body.h"

namespace {

// One parameter of a header value, what stands between two ";": an attribute
// and a value that is a quoted string, its quotes not part of it, or a token.
// Browsers escape a quote in a quoted string as %22, never with a backslash,
// so a quoted string ends at the next quote (or at the value's end).
struct Parameter {
    Span attribute;
    Span value;
};

const char* skipWhiteSpace(const char* at, const char* end) {
    while (at < end && isWhiteSpace(*at))
        ++at;
    return at;
}

// Reads the parameter that starts at at, right after a ";", and returns where
// it ends: at the next ";" or the value's end.
const char* readParameter(Span value, const char* at, Parameter& parameter) {
    at = skipWhiteSpace(at, value.end);
    const char* name = at;
    while (at < value.end && *at != '=' && *at != ';')
        ++at;
    parameter.attribute = trimmed(Span{name, at});
    parameter.value = Span{at, at};
    if (at == value.end || *at == ';')
        return at;
    at = skipWhiteSpace(at + 1, value.end);
    if (at < value.end && *at == '"') {
        const char* close = find(Span{at + 1, value.end}, '"');
        parameter.value = Span{at + 1, close};
        return find(Span{close, value.end}, ';');
    }
    const char* end = find(Span{at, value.end}, ';');
    parameter.value = trimmed(Span{at, end});
    return end;
}

// The value of the first parameter of a header value named attribute (lower
// case), in any case; null begin when there is none. The header's own value,
// before the first ";", is passed over.
Span parameterOf(Span value, const char* attribute) {
    for (const char* at = find(value, ';'); at < value.end;) {
        Parameter parameter;
        at = readParameter(value, at + 1, parameter);
        if (equalsAnyCase(parameter.attribute, attribute))
            return parameter.value;
    }
    return Span{};
}

// What the delimiter line at a line's start tells: where the next line
// starts, and whether the delimiter closes the body.
struct Delimiter {
    const char* next = nullptr;
    bool closes = false;
};

// Whether the line at at is a delimiter: "--" and the boundary, then "--"
// when it closes the body, then transport padding (spaces and TABs) up to
// the line's end or the body's. A line that goes on otherwise is content: a
// file may hold the boundary, or the close, with more after it.
bool isDelimiterAt(Span body, const char* at, Span boundary, Delimiter& delimiter) {
    const std::size_t size = boundary.size();
    if (static_cast<std::size_t>(body.end - at) < size + 2 || at[0] != '-' || at[1] != '-' ||
        std::memcmp(at + 2, boundary.begin, size) != 0)
        return false;
    at += size + 2;
    const bool closes = body.end - at >= 2 && at[0] == '-' && at[1] == '-';
    if (closes)
        at += 2;
    while (at < body.end && (*at == ' ' || *at == '\t'))
        ++at;
    const char* next = nullptr;
    if (at == body.end || *at == '\n')
        next = at == body.end ? at : at + 1;
    else if (*at == '\r' && (body.end - at == 1 || at[1] == '\n'))
        next = at + (body.end - at == 1 ? 1 : 2);
    else
        return false;
    // What follows the close, the epilogue, is no part's.
    delimiter = Delimiter{closes ? body.end : next, closes};
    return true;
}

// What a part's headers tell of it: the first Content-Disposition's type and
// its name and filename parameters, and the first Content-Type.
struct PartHeaders {
    bool formData = false;
    bool dispositionSeen = false;
    Span name;     // null begin: no name parameter
    Span fileName; // null begin: no filename parameter
    Span type;     // trimmed; null begin: no Content-Type
};

void readHeader(Span line, PartHeaders& headers) {
    const char* colon = find(line, ':');
    if (colon == line.end)
        return;
    const Span name{line.begin, colon};
    const Span value = trimmed(Span{colon + 1, line.end});
    if (!headers.dispositionSeen && equalsAnyCase(name, "content-disposition")) {
        headers.dispositionSeen = true;
        headers.formData = equalsAnyCase(trimmed(Span{value.begin, find(value, ';')}), "form-data");
        headers.name = parameterOf(value, "name");
        headers.fileName = parameterOf(value, "filename");
    } else if (!headers.type.begin && equalsAnyCase(name, "content-type")) {
        headers.type = value;
    }
}

// Reads the header lines of the part that starts at at, and returns where its
// content starts: after the empty line that ends them, or, when a delimiter
// line or the body's end comes first, there, the content empty.
const char* readPartHeaders(Span body, const char* at, Span boundary, PartHeaders& headers) {
    Delimiter delimiter;
    while (at < body.end && !isDelimiterAt(body, at, boundary, delimiter)) {
        const char* next = nullptr;
        const char* end = lineEnd(body, at, &next);
        if (end == at)
            return next;
        // A line that starts with a space or a TAB goes on the header before
        // it: the header was folded (RFC 5322), and reads as one line.
        while (next < body.end && (*next == ' ' || *next == '\t'))
            end = lineEnd(body, next, &next);
        readHeader(Span{at, end}, headers);
        at = next;
    }
    return at;
}

// Finds the delimiter that ends the content starting at from, at its start or
// after a line feed, and sets end to the content's end: the line break before
// the delimiter is the delimiter's. Without one, the content runs to the
// body's end and it returns false.
bool findDelimiter(Span body, const char* from, Span boundary, const char** end,
                   Delimiter& delimiter) {
    if (isDelimiterAt(body, from, boundary, delimiter)) {
        *end = from;
        return true;
    }
    for (const char* at = from;;) {
        const char* feed = find(Span{at, body.end}, '\n');
        if (feed == body.end)
            break;
        if (isDelimiterAt(body, feed + 1, boundary, delimiter)) {
            *end = feed > from && feed[-1] == '\r' ? feed - 1 : feed;
            return true;
        }
        at = feed + 1;
    }
    *end = body.end;
    return false;
}

// The bytes of a header's value, the line breaks of its folds left out:
// every line feed in a header is one, with the CR before it.
bool isFoldBreak(Span bytes, const char* at) {
    return *at == '\n' || (*at == '\r' && bytes.end - at >= 2 && at[1] == '\n');
}

void putUnfolded(char*& out, Span bytes) {
    for (const char* at = bytes.begin; at < bytes.end; ++at)
        if (!isFoldBreak(bytes, at))
            *out++ = *at;
}

void putText(char*& out, const char* text) {
    const std::size_t size = std::strlen(text);
    std::memcpy(out, text, size);
    out += size;
}

// A name or a file name, the three escapes that browsers write in them
// undone: %22 a quote, %0D a carriage return, %0A a line feed.
void putName(char*& out, Span name) {
    for (const char* at = name.begin; at < name.end; ++at) {
        if (isFoldBreak(name, at))
            continue;
        if (*at == '%' && name.end - at >= 3) {
            const char high = at[1];
            const char low = lowerCase(at[2]);
            const char escaped = high == '2' && low == '2'   ? '"'
                                 : high == '0' && low == 'd' ? '\r'
                                 : high == '0' && low == 'a' ? '\n'
                                                             : '\0';
            if (escaped) {
                *out++ = escaped;
                at += 2;
                continue;
            }
        }
        *out++ = *at;
    }
}

// A file part's value: (file "NAME", TYPE, N bytes), without TYPE and its
// comma when the part names no type; what a browser sends for a file input
// left empty, no name and no bytes, is (no file).
void putFileNote(char*& out, const PartHeaders& headers, std::size_t size) {
    if (headers.fileName.size() == 0 && size == 0) {
        putText(out, "(no file)");
        return;
    }
    putText(out, "(file \"");
    putName(out, headers.fileName);
    putText(out, "\", ");
    if (headers.type.begin) {
        putUnfolded(out, headers.type);
        putText(out, ", ");
    }
    char digits[24];
    char* first = digits + sizeof digits;
    do {
        *--first = static_cast<char>('0' + size % 10);
        size /= 10;
    } while (size);
    std::memcpy(out, first, static_cast<std::size_t>(digits + sizeof digits - first));
    out += digits + sizeof digits - first;
    putText(out, " bytes)");
}

// The most bytes that putName, the "=" and putFileNote write for a part:
// none of them writes more than it reads, but for the note's own forty.
std::size_t scratchOf(const PartHeaders& headers) {
    return headers.name.size() + 1 +
           (headers.fileName.begin ? headers.fileName.size() + headers.type.size() + 48 : 0);
}

// Hands each named form-data part, its headers and its content, to each, in
// order, and sets closed when the closing delimiter ends them. The preamble,
// up to the first delimiter, is no part's. Returns false when each stops it.
template <typename Each> bool eachPart(Span body, Span boundary, bool& closed, Each each) {
    closed = false;
    Delimiter delimiter;
    for (const char* at = body.begin; !isDelimiterAt(body, at, boundary, delimiter);) {
        const char* feed = find(Span{at, body.end}, '\n');
        if (feed == body.end)
            return true;
        at = feed + 1;
    }
    while (!delimiter.closes) {
        PartHeaders headers;
        const char* content = readPartHeaders(body, delimiter.next, boundary, headers);
        const char* end = nullptr;
        const bool found = findDelimiter(body, content, boundary, &end, delimiter);
        if (headers.formData && headers.name.begin && !each(headers, Span{content, end}))
            return false;
        if (!found)
            return true;
    }
    closed = true;
    return true;
}

// The variable of one part: "NAME=" and a file's note in scratch, then a
// text part's content, read up to the first zero byte and split at the first
// "=", which is the one after NAME unless NAME holds one.
PartVar partVarOf(const PartHeaders& headers, Span content, char* scratch) {
    char* out = scratch;
    putName(out, headers.name);
    *out++ = '=';
    const bool file = headers.fileName.begin != nullptr;
    if (file)
        putFileNote(out, headers, content.size());
    Span given{scratch, out};
    Span tail = file ? Span{content.end, content.end} : content;
    const char* zero = find(given, '\0');
    if (zero < given.end) {
        given.end = zero;
        tail = Span{content.end, content.end};
    } else {
        tail.end = find(tail, '\0');
    }
    const char* equals = find(given, '=');
    if (equals == given.end) // a zero byte in the name: no value
        return PartVar{given, Span{given.end, given.end}, tail};
    return PartVar{Span{given.begin, equals}, Span{equals + 1, given.end}, tail};
}

} // namespace

Span multipartBoundary(Span contentType) {
    if (!contentType.begin ||
        !equalsAnyCase(trimmed(Span{contentType.begin, find(contentType, ';')}),
                       "multipart/form-data"))
        return Span{};
    const Span boundary = parameterOf(contentType, "boundary");
    return boundary.size() > 0 ? boundary : Span{};
}

bool isBareMultipartBody(Span text, Span* boundary) {
    static const std::size_t longest = 70;
    if (text.size() < 3 || text.begin[0] != '-' || text.begin[1] != '-')
        return false;
    const char* begin = text.begin + 2;
    const char* at = begin;
    while (at < text.end && !isWhiteSpace(*at) && static_cast<std::size_t>(at - begin) <= longest)
        ++at;
    const std::size_t size = static_cast<std::size_t>(at - begin);
    if (size == 0 || size > longest || at == text.end)
        return false;
    const char* headers = nullptr;
    if (*at == '\n')
        headers = at + 1;
    else if (*at == '\r' && text.end - at >= 2 && at[1] == '\n')
        headers = at + 2;
    else
        return false;
    *boundary = Span{begin, at};
    PartHeaders first;
    readPartHeaders(text, headers, *boundary, first);
    return first.formData;
}

PartCount countMultipartVars(Span body, Span boundary) {
    PartCount counted;
    eachPart(body, boundary, counted.closed, [&counted](const PartHeaders& headers, Span content) {
        ++counted.vars;
        const std::size_t room = scratchOf(headers);
        if (room > counted.scratch)
            counted.scratch = room;
        // Only the rest of a name holding "=" comes before a text's bytes:
        // the escapes undone give no "=".
        if (!headers.fileName.begin && find(headers.name, '=') < headers.name.end &&
            headers.name.size() + content.size() > counted.joined)
            counted.joined = headers.name.size() + content.size();
        return true;
    });
    return counted;
}

bool eachMultipartVar(Span body, Span boundary, char* scratch, PartTaker take, void* context) {
    bool closed = false;
    return eachPart(body, boundary, closed, [&](const PartHeaders& headers, Span content) {
        return take(context, partVarOf(headers, content, scratch));
    });
}
