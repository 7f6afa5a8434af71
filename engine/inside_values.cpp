#include "inside_values.h"

#include "form_text.h"
#include "memory.h"
#include "query_parser.h"
#include "text_encoding.h"
#include "white_space.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// The JSON reader is RapidJSON's, used in a way that asks for no memory of
// its own and throws nothing: parsed in place, in a copy of ours, numbers
// handed on as their text, and its stack (which stays unused so) given an
// allocator of the engine's.
#include <rapidjson/reader.h>
#include <zlib.h>

// A block of the tree's memory: this header, then the bytes handed out.
struct InsideBlock {
    InsideBlock* next;
    std::size_t capacity;
    std::size_t used;
};

static void freeBlocks(InsideTree& tree) {
    while (tree.blocks) {
        InsideBlock* next = tree.blocks->next;
        engineFree(tree.blocks);
        tree.blocks = next;
    }
    tree.layers = nullptr;
}

InsideTree::~InsideTree() {
    freeBlocks(*this);
}

namespace {

// The note a value gets when its layers could not be had for want of memory;
// it needs none of its own.
char outOfMemoryNote[] = "(not looked inside: not enough memory)";
InsideLayer outOfMemoryLayer{InsideKind::note, outOfMemoryNote, sizeof outOfMemoryNote - 1, nullptr,
                             nullptr};

struct Builder {
    InsideTree& tree;
    bool outOfMemory = false;
};

constexpr std::size_t smallestBlock = 16 * 1024;

void* take(Builder& b, std::size_t size) {
    size = (size + 7) & ~std::size_t(7);
    InsideBlock* block = b.tree.blocks;
    if (!block || block->capacity - block->used < size) {
        const std::size_t capacity = size > smallestBlock ? size : smallestBlock;
        block = static_cast<InsideBlock*>(engineAlloc(sizeof(InsideBlock) + capacity));
        if (!block) {
            b.outOfMemory = true;
            return nullptr;
        }
        block->capacity = capacity;
        block->used = 0;
        block->next = b.tree.blocks;
        b.tree.blocks = block;
    }
    char* bytes = reinterpret_cast<char*>(block + 1) + block->used;
    block->used += size;
    return bytes;
}

char* takeText(Builder& b, std::size_t length) {
    return static_cast<char*>(take(b, length + 1));
}

// A copy of a text made here (a label, a note, an index), terminated.
char* copyText(Builder& b, const char* text, std::size_t length) {
    char* copy = takeText(b, length);
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

InsideLayer* newLayer(Builder& b, InsideKind kind, const char* label, std::size_t labelLength) {
    InsideLayer* layer = static_cast<InsideLayer*>(take(b, sizeof(InsideLayer)));
    if (layer)
        *layer = InsideLayer{kind, label, labelLength, nullptr, nullptr};
    return layer;
}

InsideLayer* newLayer(Builder& b, InsideKind kind, const char* label) {
    return newLayer(b, kind, label, std::strlen(label));
}

// A layer of these items; null when there are none.
InsideLayer* layerOf(Builder& b, InsideKind kind, const char* label, InsideItem* items) {
    InsideLayer* layer = items ? newLayer(b, kind, label) : nullptr;
    if (layer)
        layer->items = items;
    return layer;
}

InsideItem* newItem(Builder& b, const char* name, std::size_t nameLength, const char* value,
                    std::size_t valueLength) {
    InsideItem* item = static_cast<InsideItem*>(take(b, sizeof(InsideItem)));
    if (item)
        *item = InsideItem{name, nameLength, value, valueLength, nullptr, nullptr, nullptr};
    return item;
}

// A reader sees one line for each item: control bytes but the line feed become
// spaces in a value, and all of them in a name, which stands on one line.
void showControlsAsSpaces(char* text, std::size_t length, bool keepLineFeeds = true) {
    for (std::size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) < 32 && !(keepLineFeeds && text[i] == '\n'))
            text[i] = ' ';
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool startsWithAnyCase(const char* text, std::size_t length, const char* word) {
    const std::size_t size = std::strlen(word);
    if (length < size)
        return false;
    for (std::size_t i = 0; i < size; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
        if (c != word[i])
            return false;
    }
    return true;
}

// Text that reads as text: strict UTF-8 with no control character but TAB,
// CR and LF (no C1 control either), and no zero byte.
bool isPrintableText(const char* text, std::size_t length) {
    if (!isStrictUtf8(text, length))
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if ((byte < 32 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 127)
            return false;
        if (byte == 0xC2 && i + 1 < length && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return false; // U+0080 to U+009F
    }
    return true;
}

InsideLayer* layersOf(Builder& b, const char* text, std::size_t length, int depth);

// The layers that an item's value holds, one layer deeper; then the value as
// a reader sees it.
void lookUnder(Builder& b, InsideItem* item, char* value, std::size_t length, int depth) {
    if (depth < insideDepthLimit)
        item->layers = layersOf(b, value, length, depth + 1);
    showControlsAsSpaces(value, length);
}

// ---- Base64 ----

int base64Digit(char c, bool url) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == (url ? '-' : '+'))
        return 62;
    if (c == (url ? '_' : '/'))
        return 63;
    return -1;
}

// Decodes base64 (url: the URL and file name alphabet) into out, which has
// room for length * 3 / 4 bytes, and gives the decoded length; false when the
// text is not base64 as an encoder writes it: a byte of neither alphabet, "="
// other than one or two at the end of a whole group, a last group of one
// digit, or bits left over that are not zero.
bool decodeBase64(const char* text, std::size_t length, bool url, char* out, std::size_t* decoded) {
    std::size_t padding = 0;
    while (padding < 2 && padding < length && text[length - 1 - padding] == '=')
        ++padding;
    if (padding && length % 4 != 0)
        return false;
    const std::size_t digits = length - padding;
    if (digits % 4 == 1)
        return false;
    uint32_t bits = 0;
    int held = 0;
    std::size_t written = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int digit = base64Digit(text[i], url);
        if (digit < 0)
            return false;
        bits = (bits << 6) | static_cast<uint32_t>(digit);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out[written++] = static_cast<char>((bits >> held) & 0xFF);
        }
    }
    if (held && (bits & ((1u << held) - 1)) != 0)
        return false;
    *decoded = written;
    return true;
}

// Base64 decoded into a text of the tree's, terminated; null when it is not
// base64 or memory ran out (which b tells).
char* base64Text(Builder& b, const char* text, std::size_t length, bool url, std::size_t* decoded) {
    char* out = takeText(b, length / 4 * 3 + 2);
    if (!out || !decodeBase64(text, length, url, out, decoded))
        return nullptr;
    out[*decoded] = '\0';
    return out;
}

// ---- JSON ----

struct EngineStackAllocator {
    static const bool kNeedFree = true;
    void* Malloc(std::size_t size) { return size ? engineAlloc(size) : nullptr; }
    void* Realloc(void* block, std::size_t, std::size_t size) {
        if (size == 0) {
            engineFree(block);
            return nullptr;
        }
        return engineRealloc(block, size);
    }
    static void Free(void* block) { engineFree(block); }
};

// Nesting beyond this is not shown: the reader stops, and the value is not
// taken for JSON.
constexpr int jsonNestingLimit = 32;

char emptyText[] = "";
char trueText[] = "true";
char falseText[] = "false";
char nullText[] = "null";
char emptyObjectText[] = "{}";
char emptyArrayText[] = "[]";

// Builds the items of a JSON text from the reader's events.
struct JsonBuilder {
    Builder& b;
    int depth; // of the layer the items belong to
    InsideItem* root = nullptr;
    struct Level {
        InsideItem* container; // null at the top
        InsideItem** tail;
        std::size_t count;
        bool array;
    } levels[jsonNestingLimit + 1] = {};
    int level = -1;
    const char* key = nullptr;
    std::size_t keyLength = 0;

    // A new item at the current level, named by its key or its index.
    InsideItem* add(char* value, std::size_t length) {
        Level& here = levels[level];
        const char* name = key;
        std::size_t nameLength = keyLength;
        if (here.array) {
            char index[24];
            const int size = std::snprintf(index, sizeof index, "[%zu]", here.count);
            char* text = copyText(b, index, static_cast<std::size_t>(size));
            if (!text)
                return nullptr;
            name = text;
            nameLength = static_cast<std::size_t>(size);
        }
        InsideItem* item = newItem(b, name, nameLength, value, length);
        if (!item)
            return nullptr;
        ++here.count;
        *here.tail = item;
        here.tail = &item->next;
        return item;
    }

    bool scalar(char* value, std::size_t length) {
        if (level < 0)
            return false; // the whole text is a single value, not an object or array
        return add(value, length) != nullptr;
    }

    bool start(bool array) {
        if (level + 1 > jsonNestingLimit)
            return false;
        InsideItem** tail = &root;
        InsideItem* container = nullptr;
        if (level >= 0) {
            container = add(emptyText, 0);
            if (!container)
                return false;
            tail = &container->children;
        }
        levels[++level] = Level{container, tail, 0, array};
        return true;
    }

    bool end() {
        Level& here = levels[level];
        if (here.container && here.count == 0) {
            here.container->value = here.array ? emptyArrayText : emptyObjectText;
            here.container->valueLength = 2;
        }
        --level;
        return true;
    }

    bool Null() { return scalar(nullText, 4); }
    bool Bool(bool value) { return value ? scalar(trueText, 4) : scalar(falseText, 5); }
    // Numbers come as their text (RawNumber); these are never called so.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        return scalar(const_cast<char*>(text), length);
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (level < 0)
            return false;
        char* value = const_cast<char*>(text);
        InsideItem* item = add(value, length);
        if (!item)
            return false;
        lookUnder(b, item, value, length, depth);
        return !b.outOfMemory;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        char* name = const_cast<char*>(text);
        showControlsAsSpaces(name, length, false);
        key = name;
        keyLength = length;
        return true;
    }
    bool StartObject() { return start(false); }
    bool EndObject(rapidjson::SizeType) { return end(); }
    bool StartArray() { return start(true); }
    bool EndArray(rapidjson::SizeType) { return end(); }
};

// Whether the whole text is one JSON object or array, white space around it
// allowed, and no zero byte in it.
bool mayBeJson(const char* text, std::size_t length) {
    std::size_t at = 0;
    while (at < length && isWhiteSpace(text[at]))
        ++at;
    return at < length && (text[at] == '{' || text[at] == '[') && !std::memchr(text, '\0', length);
}

// The items of a JSON object or array; null when the text is not one (or is
// an empty one, which holds nothing to show), or memory ran out.
InsideItem* jsonItems(Builder& b, const char* text, std::size_t length, int depth, bool* isObject) {
    if (!mayBeJson(text, length))
        return nullptr;
    char* copy = takeText(b, length);
    if (!copy)
        return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    JsonBuilder builder{b, depth};
    EngineStackAllocator allocator;
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, EngineStackAllocator> reader(
        &allocator, 0);
    rapidjson::InsituStringStream stream(copy);
    const rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag |
                     rapidjson::kParseNumbersAsStringsFlag>(stream, builder);
    if (!result || b.outOfMemory)
        return nullptr;
    // The in-place reader stops at the terminator: a text that ends early
    // was not all read.
    if (stream.Tell() != length)
        return nullptr;
    if (isObject) {
        std::size_t at = 0;
        while (isWhiteSpace(text[at]))
            ++at;
        *isObject = text[at] == '{';
    }
    return builder.root;
}

InsideLayer* jsonLayer(Builder& b, const char* text, std::size_t length, int depth) {
    return layerOf(b, InsideKind::json, "JSON", jsonItems(b, text, length, depth, nullptr));
}

// ---- JSON Web Token ----

bool isBase64UrlDigit(char c) {
    return base64Digit(c, true) >= 0;
}

// Civil date of a count of days since 1970-01-01 (proleptic Gregorian).
void civilDate(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    *month = shifted < 10 ? shifted + 3 : shifted - 9;
    *year = static_cast<int64_t>(yearOfEra) + era * 400 + (*month <= 2 ? 1 : 0);
}

// exp, iat and nbf of a token's payload, seconds since 1970, also as the UTC
// date and time they stand for (years 1970 to 9999).
void showTimes(Builder& b, InsideItem* items) {
    for (InsideItem* item = items; item; item = item->next) {
        if (!item->name || item->nameLength != 3 || item->children || !item->value ||
            (std::memcmp(item->name, "exp", 3) != 0 && std::memcmp(item->name, "iat", 3) != 0 &&
             std::memcmp(item->name, "nbf", 3) != 0))
            continue;
        if (item->valueLength == 0 || item->valueLength > 12)
            continue;
        int64_t seconds = 0;
        bool digits = true;
        for (std::size_t i = 0; i < item->valueLength; ++i) {
            digits = digits && item->value[i] >= '0' && item->value[i] <= '9';
            seconds = seconds * 10 + (item->value[i] - '0');
        }
        if (!digits || seconds > 253402300799)
            continue;
        int64_t year = 0;
        unsigned month = 0;
        unsigned day = 0;
        civilDate(seconds / 86400, &year, &month, &day);
        const int64_t inDay = seconds % 86400;
        char shown[64];
        const int size =
            std::snprintf(shown, sizeof shown, "%.*s (%04lld-%02u-%02u %02d:%02d:%02d UTC)",
                          static_cast<int>(item->valueLength), item->value,
                          static_cast<long long>(year), month, day, static_cast<int>(inDay / 3600),
                          static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
        char* text = copyText(b, shown, static_cast<std::size_t>(size));
        if (!text)
            return;
        item->value = text;
        item->valueLength = static_cast<std::size_t>(size);
    }
}

bool hasMember(const InsideItem* items, const char* name) {
    const std::size_t length = std::strlen(name);
    for (; items; items = items->next)
        if (items->name && items->nameLength == length &&
            std::memcmp(items->name, name, length) == 0)
            return true;
    return false;
}

// The JSON object that a part of a token holds; null when it holds none.
InsideItem* tokenPart(Builder& b, const char* part, std::size_t length, int depth) {
    std::size_t decoded = 0;
    char* json = base64Text(b, part, length, true, &decoded);
    if (!json)
        return nullptr;
    bool isObject = false;
    InsideItem* items = jsonItems(b, json, decoded, depth, &isObject);
    return isObject ? items : nullptr;
}

// Two or three parts of base64url joined by dots (the last may be empty),
// whose first decodes to a JSON object with "alg": the header and the payload.
InsideLayer* tokenLayers(Builder& b, const char* text, std::size_t length, int depth) {
    const char* firstDot = static_cast<const char*>(std::memchr(text, '.', length));
    if (!firstDot || firstDot == text)
        return nullptr;
    const char* end = text + length;
    const char* secondDot = static_cast<const char*>(
        std::memchr(firstDot + 1, '.', static_cast<std::size_t>(end - firstDot - 1)));
    const char* payloadEnd = secondDot ? secondDot : end;
    if (payloadEnd == firstDot + 1)
        return nullptr;
    if (secondDot && std::memchr(secondDot + 1, '.', static_cast<std::size_t>(end - secondDot - 1)))
        return nullptr;
    for (const char* at = text; at < end; ++at)
        if (*at != '.' && !isBase64UrlDigit(*at))
            return nullptr;
    InsideItem* header = tokenPart(b, text, static_cast<std::size_t>(firstDot - text), depth);
    if (!header || !hasMember(header, "alg"))
        return nullptr;
    InsideItem* payload =
        tokenPart(b, firstDot + 1, static_cast<std::size_t>(payloadEnd - firstDot - 1), depth);
    if (!payload)
        return nullptr;
    showTimes(b, payload);
    const std::size_t signatureDigits =
        secondDot ? static_cast<std::size_t>(end - secondDot - 1) : 0;
    char label[80];
    if (signatureDigits)
        std::snprintf(label, sizeof label, "JWT payload (signature of %zu bytes, not checked)",
                      signatureDigits * 6 / 8);
    else
        std::snprintf(label, sizeof label, "JWT payload (no signature)");
    const std::size_t labelLength = std::strlen(label);
    char* labelText = copyText(b, label, labelLength);
    InsideLayer* first = newLayer(b, InsideKind::jwtHeader, "JWT header");
    InsideLayer* second =
        labelText ? newLayer(b, InsideKind::jwtPayload, labelText, labelLength) : nullptr;
    if (!first || !second)
        return nullptr;
    first->items = header;
    first->next = second;
    second->items = payload;
    return first;
}

// ---- Forms and URLs ----

// The fields of a form text as the parser reads them: pieces between "&" (a
// final "&" adds none), each a name up to its first "=" and a value, both
// decoded.
InsideItem* formItems(Builder& b, const char* text, std::size_t length, int depth) {
    InsideItem* first = nullptr;
    InsideItem** tail = &first;
    std::size_t start = 0;
    while (start < length) {
        const char* ampersand =
            static_cast<const char*>(std::memchr(text + start, '&', length - start));
        const std::size_t end = ampersand ? static_cast<std::size_t>(ampersand - text) : length;
        const char* equals = static_cast<const char*>(std::memchr(text + start, '=', end - start));
        const std::size_t nameEnd = equals ? static_cast<std::size_t>(equals - text) : end;
        const std::size_t valueStart = equals ? nameEnd + 1 : end;
        char* name = takeText(b, nameEnd - start);
        char* value = takeText(b, end - valueStart);
        if (!name || !value)
            return nullptr;
        const std::size_t nameLength = urlDecodeTo(name, text + start, nameEnd - start);
        const std::size_t valueLength = urlDecodeTo(value, text + valueStart, end - valueStart);
        showControlsAsSpaces(name, nameLength, false);
        InsideItem* item = newItem(b, name, nameLength, value, valueLength);
        if (!item)
            return nullptr;
        lookUnder(b, item, value, valueLength, depth);
        if (b.outOfMemory)
            return nullptr;
        *tail = item;
        tail = &item->next;
        start = end + 1;
    }
    return first;
}

InsideLayer* formLayer(Builder& b, InsideKind kind, const char* label, const char* text,
                       std::size_t length, int depth) {
    return layerOf(b, kind, label, formItems(b, text, length, depth));
}

// A URL's query, or its fragment when that holds the form, by the rules of
// a URL given whole.
InsideLayer* urlLayer(Builder& b, const char* text, std::size_t length, int depth) {
    FormText form;
    if (!findFormText(text, length, form) || form.assembled || form.length == 0 || form.start == 0)
        return nullptr;
    const bool query = text[form.start - 1] == '?';
    return formLayer(b, query ? InsideKind::urlQuery : InsideKind::urlFragment,
                     query ? "URL query" : "URL fragment", text + form.start, form.length, depth);
}

// A form of two fields or more, each "name=value" with a name, or of one
// whose name and value are both there; a text whose only "=" end it (the
// padding of base64) is none, nor one with a name that holds ":", "/", "?"
// or "#", which a form's encoding escapes and a URL's path holds.
bool readsAsForm(const char* text, std::size_t length) {
    std::size_t trailing = 0;
    while (trailing < length && text[length - 1 - trailing] == '=')
        ++trailing;
    if (!std::memchr(text, '=', length - trailing))
        return false;
    std::size_t fields = 0;
    bool lastHasValue = false;
    std::size_t start = 0;
    while (start <= length) {
        const char* ampersand =
            static_cast<const char*>(std::memchr(text + start, '&', length - start));
        const std::size_t end = ampersand ? static_cast<std::size_t>(ampersand - text) : length;
        const char* equals = static_cast<const char*>(std::memchr(text + start, '=', end - start));
        if (!equals || equals == text + start)
            return false;
        for (const char* at = text + start; at < equals; ++at)
            if (*at == ':' || *at == '/' || *at == '?' || *at == '#')
                return false;
        lastHasValue = static_cast<std::size_t>(equals - text) + 1 < end;
        ++fields;
        if (!ampersand)
            break;
        start = end + 1;
    }
    return fields >= 2 || lastHasValue;
}

// A layer of one text alone, decoded from the value, and what that text holds.
InsideLayer* textLayer(Builder& b, InsideKind kind, const char* label, char* text,
                       std::size_t length, int depth) {
    InsideLayer* layer = newLayer(b, kind, label);
    InsideItem* item = newItem(b, nullptr, 0, text, length);
    if (!layer || !item)
        return nullptr;
    layer->items = item;
    lookUnder(b, item, text, length, depth);
    return layer;
}

// ---- Encoded again ----

InsideLayer* encodedLayer(Builder& b, const char* text, std::size_t length, std::size_t escapes,
                          int depth) {
    char* decoded = takeText(b, length);
    if (!decoded)
        return nullptr;
    const std::size_t decodedLength = urlDecodeTo(decoded, text, length);
    // A %00 would end the text there; such a text is not text.
    if (decodedLength != length - 2 * escapes || !isPrintableText(decoded, decodedLength))
        return nullptr;
    return textLayer(b, InsideKind::encodedAgain, "encoded again", decoded, decodedLength, depth);
}

// ---- XML, for SAML ----

// One line of XML in the tree: an item of its own, under its element.
struct XmlBuilder {
    Builder& b;
    InsideItem* first = nullptr;
    struct Level {
        InsideItem** tail;
        InsideItem* element;
    } levels[jsonNestingLimit + 1] = {};
    int level = 0;

    InsideItem* line(const char* from, const char* to) {
        // White space runs become one space each: a tag written over lines is one line.
        char* text = takeText(b, static_cast<std::size_t>(to - from));
        if (!text)
            return nullptr;
        std::size_t used = 0;
        for (const char* at = from; at < to; ++at) {
            if (isWhiteSpace(*at)) {
                if (used && text[used - 1] != ' ')
                    text[used++] = ' ';
            } else {
                text[used++] = *at;
            }
        }
        while (used && text[used - 1] == ' ')
            --used;
        InsideItem* item = newItem(b, nullptr, 0, text, used);
        if (!item)
            return nullptr;
        *levels[level].tail = item;
        levels[level].tail = &item->next;
        return item;
    }
};

// The end of a tag, markup or text that starts at from: past its ">" (quoted
// attribute values may hold one); null when it does not end.
const char* tagEnd(const char* from, const char* end) {
    char quote = 0;
    for (const char* at = from + 1; at < end; ++at) {
        if (quote) {
            if (*at == quote)
                quote = 0;
        } else if (*at == '"' || *at == '\'') {
            quote = *at;
        } else if (*at == '>') {
            return at + 1;
        }
    }
    return nullptr;
}

const char* markupEnd(const char* from, const char* end, const char* close) {
    const std::size_t size = std::strlen(close);
    for (const char* at = from; at + size <= end; ++at)
        if (std::memcmp(at, close, size) == 0)
            return at + size;
    return nullptr;
}

// The name of a tag, from its first byte to the white space, "/" or ">" after it.
std::size_t nameLength(const char* from, const char* end) {
    const char* at = from;
    while (at < end && !isWhiteSpace(*at) && *at != '/' && *at != '>')
        ++at;
    return static_cast<std::size_t>(at - from);
}

bool sameName(const char* opened, const char* openedEnd, const char* closed,
              const char* closedEnd) {
    const std::size_t length = nameLength(opened, openedEnd);
    return length > 0 && length == nameLength(closed, closedEnd) &&
           std::memcmp(opened, closed, length) == 0;
}

// The lines of an XML text, one element a line beneath its parent, an element
// that holds only text on one line with it; null when the text is not
// well-formed as far as these lines go (tags that do not end or match), holds
// a document type, or nests deeper than its lines can show.
InsideItem* xmlItems(Builder& b, const char* text, std::size_t length) {
    XmlBuilder xml{b};
    xml.levels[0] = XmlBuilder::Level{&xml.first, nullptr};
    const char* at = text;
    const char* end = text + length;
    bool sawElement = false;
    while (at < end) {
        if (isWhiteSpace(*at)) {
            ++at;
            continue;
        }
        const char* stop = nullptr;
        if (*at != '<') {
            const char* next =
                static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)));
            stop = next ? next : end;
            if (xml.level == 0 || !xml.line(at, stop))
                return nullptr;
            at = stop;
            continue;
        }
        if (markupEnd(at, at + 9 < end ? at + 9 : end, "<!DOCTYPE"))
            return nullptr;
        if (at + 4 <= end && std::memcmp(at, "<!--", 4) == 0)
            stop = markupEnd(at + 4, end, "-->");
        else if (at + 9 <= end && std::memcmp(at, "<![CDATA[", 9) == 0)
            stop = markupEnd(at + 9, end, "]]>");
        else if (at + 2 <= end && at[1] == '?')
            stop = markupEnd(at + 2, end, "?>");
        else
            stop = tagEnd(at, end);
        if (!stop)
            return nullptr;
        const bool closing = at[1] == '/';
        const bool element = at[1] != '!' && at[1] != '?' && !closing;
        const bool empty = element && stop[-2] == '/';
        if (closing) {
            if (xml.level == 0)
                return nullptr;
            XmlBuilder::Level& here = xml.levels[xml.level];
            InsideItem* opened = here.element;
            if (!sameName(opened->value + 1, opened->value + opened->valueLength, at + 2, stop))
                return nullptr;
            --xml.level;
            // An element of text alone goes on one line: "<a>text</a>".
            if (opened->children && !opened->children->next && opened->children->value[0] != '<') {
                InsideItem* content = opened->children;
                const std::size_t size = opened->valueLength + content->valueLength +
                                         static_cast<std::size_t>(stop - at);
                char* joined = takeText(b, size);
                if (!joined)
                    return nullptr;
                std::memcpy(joined, opened->value, opened->valueLength);
                std::memcpy(joined + opened->valueLength, content->value, content->valueLength);
                std::memcpy(joined + opened->valueLength + content->valueLength, at,
                            static_cast<std::size_t>(stop - at));
                opened->value = joined;
                opened->valueLength = size;
                opened->children = nullptr;
            } else if (!xml.line(at, stop)) {
                return nullptr;
            }
        } else {
            InsideItem* item = xml.line(at, stop);
            if (!item)
                return nullptr;
            if (element && !empty) {
                if (xml.level >= jsonNestingLimit)
                    return nullptr;
                xml.levels[++xml.level] = XmlBuilder::Level{&item->children, item};
            }
            sawElement = sawElement || element;
        }
        at = stop;
    }
    return xml.level == 0 && sawElement ? xml.first : nullptr;
}

// Whether a text is a SAML message: XML that names SAML's namespace.
bool mayBeSaml(const char* text, std::size_t length) {
    std::size_t at = 0;
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        at = 3;
    while (at < length && isWhiteSpace(text[at]))
        ++at;
    if (at == length || text[at] != '<')
        return false;
    static const char space[] = "urn:oasis:names:tc:SAML:";
    return markupEnd(text, text + length, space) != nullptr;
}

InsideLayer* samlLayer(Builder& b, InsideKind kind, const char* label, const char* text,
                       std::size_t length) {
    return layerOf(b, kind, label, xmlItems(b, text, length));
}

// ---- Inflate ----

voidpf zlibAlloc(voidpf, uInt items, uInt size) {
    if (size && items > static_cast<uInt>(-1) / size)
        return Z_NULL;
    return engineAlloc(static_cast<std::size_t>(items) * size);
}

void zlibFree(voidpf, voidpf block) {
    engineFree(block);
}

enum class Inflated { done, notDeflate, tooLarge };

// Inflates raw DEFLATE data into a block that the tree adopts, at most limit
// bytes. A stream that does not end within the data is not DEFLATE data.
Inflated inflateRaw(Builder& b, const char* data, std::size_t size, std::size_t limit, char** text,
                    std::size_t* length) {
    z_stream stream{};
    stream.zalloc = zlibAlloc;
    stream.zfree = zlibFree;
    if (const int status = inflateInit2(&stream, -15); status != Z_OK) {
        b.outOfMemory = b.outOfMemory || status == Z_MEM_ERROR;
        return Inflated::notDeflate;
    }
    std::size_t capacity = size * 4 + 1024;
    if (capacity > limit + 1)
        capacity = limit + 1;
    InsideBlock* block = static_cast<InsideBlock*>(engineAlloc(sizeof(InsideBlock) + capacity + 1));
    Inflated outcome = Inflated::notDeflate;
    std::size_t produced = 0;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uInt>(size);
    while (block) {
        stream.next_out = reinterpret_cast<Bytef*>(block + 1) + produced;
        stream.avail_out = static_cast<uInt>(capacity - produced);
        const int status = inflate(&stream, Z_NO_FLUSH);
        produced = capacity - stream.avail_out;
        if (status == Z_STREAM_END) {
            outcome = Inflated::done;
            break;
        }
        if (status == Z_MEM_ERROR) {
            b.outOfMemory = true;
            break;
        }
        if (produced > limit) {
            outcome = Inflated::tooLarge;
            break;
        }
        if (status != Z_OK || stream.avail_out != 0)
            break; // bad data, or all read and the stream not ended
        const std::size_t grown = capacity * 2 < limit + 1 ? capacity * 2 : limit + 1;
        InsideBlock* larger =
            static_cast<InsideBlock*>(engineRealloc(block, sizeof(InsideBlock) + grown + 1));
        if (!larger) {
            b.outOfMemory = true;
            break;
        }
        block = larger;
        capacity = grown;
    }
    inflateEnd(&stream);
    if (!block) {
        b.outOfMemory = true;
        return Inflated::notDeflate;
    }
    block->capacity = block->used = 0;
    block->next = b.tree.blocks;
    b.tree.blocks = block;
    *text = reinterpret_cast<char*>(block + 1);
    (*text)[produced] = '\0';
    *length = produced;
    return outcome;
}

// ---- Base64 layers ----

bool isDigitsOrHex(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (!isHexDigit(text[i]))
            return false;
    return true;
}

// Base64 of at least 16 digits: a SAML message as it stands or deflated, or
// text, looked inside in turn. Hexadecimal digits alone are a digest or a
// number, never base64.
InsideLayer* base64Layers(Builder& b, const char* text, std::size_t length, int depth) {
    if (length < 16 || isDigitsOrHex(text, length))
        return nullptr;
    bool url = false;
    bool standard = false;
    for (std::size_t i = 0; i < length; ++i) {
        url = url || text[i] == '-' || text[i] == '_';
        standard = standard || text[i] == '+' || text[i] == '/';
    }
    if (url && standard)
        return nullptr;
    std::size_t size = 0;
    char* decoded = base64Text(b, text, length, url, &size);
    if (!decoded)
        return nullptr;
    if (isPrintableText(decoded, size)) {
        if (mayBeSaml(decoded, size))
            if (InsideLayer* saml = samlLayer(b, InsideKind::saml, "SAML", decoded, size))
                return saml;
        if (b.outOfMemory)
            return nullptr;
        return textLayer(b, InsideKind::base64, "base64", decoded, size, depth);
    }
    std::size_t limit = size * insideInflateRatio;
    if (limit > insideInflateLimit)
        limit = insideInflateLimit;
    char* inflated = nullptr;
    std::size_t inflatedLength = 0;
    switch (inflateRaw(b, decoded, size, limit, &inflated, &inflatedLength)) {
    case Inflated::notDeflate:
        return nullptr;
    case Inflated::tooLarge: {
        // Only what starts as XML is told of; anything else stays as it is.
        std::size_t at = 0;
        while (at < inflatedLength && isWhiteSpace(inflated[at]))
            ++at;
        if (at == inflatedLength || inflated[at] != '<')
            return nullptr;
        char note[96];
        std::snprintf(note, sizeof note,
                      "(deflated: more than %zu bytes when inflated, not looked inside)", limit);
        const std::size_t noteLength = std::strlen(note);
        char* noteText = copyText(b, note, noteLength);
        return noteText ? newLayer(b, InsideKind::note, noteText, noteLength) : nullptr;
    }
    case Inflated::done:
        break;
    }
    if (!isPrintableText(inflated, inflatedLength) || !mayBeSaml(inflated, inflatedLength))
        return nullptr;
    return samlLayer(b, InsideKind::samlDeflated, "SAML, deflated", inflated, inflatedLength);
}

// ---- Which kind ----

InsideLayer* layersOf(Builder& b, const char* text, std::size_t length, int depth) {
    if (length < 2)
        return nullptr;
    if (mayBeJson(text, length))
        return jsonLayer(b, text, length, depth);
    // Every other kind is a text without white space or control bytes; most
    // values show at once that they are not.
    std::size_t escapes = 0;
    bool dot = false;
    bool equals = false;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte <= 32 || byte == 127)
            return nullptr;
        if (byte == '%' && i + 2 < length && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]))
            ++escapes;
        dot = dot || byte == '.';
        equals = equals || byte == '=';
    }
    if (startsWithAnyCase(text, length, "http://") || startsWithAnyCase(text, length, "https://"))
        return urlLayer(b, text, length, depth);
    if (dot)
        if (InsideLayer* token = tokenLayers(b, text, length, depth))
            return token;
    if (b.outOfMemory)
        return nullptr;
    if (equals && readsAsForm(text, length))
        return formLayer(b, InsideKind::form, "form", text, length, depth);
    if (escapes)
        return encodedLayer(b, text, length, escapes, depth);
    return base64Layers(b, text, length, depth);
}

} // namespace

void lookInside(const char* value, std::size_t length, InsideTree& tree) {
    freeBlocks(tree);
    Builder builder{tree};
    InsideLayer* layers = layersOf(builder, value, length, 1);
    if (builder.outOfMemory) {
        freeBlocks(tree);
        tree.layers = &outOfMemoryLayer;
        return;
    }
    tree.layers = layers;
}
