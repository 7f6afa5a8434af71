// What a value holds: a value that is itself a URL, a form, text encoded once
// more, JSON, a JSON Web Token, base64 text or a SAML message is read as such,
// layer by layer, into a small tree that a listing or another writer renders.
// Only what reads so without doubt is looked inside: words, numbers, session
// ids, digests and random bytes stay as they are.
#pragma once

#include <cstddef>

// What a layer is; its label names it for a reader.
enum class InsideKind {
    urlQuery,     // the query of an http or https URL
    urlFragment,  // the fragment of such a URL, when it holds a form
    form,         // a=1&b=2
    encodedAgain, // %XX escapes that still stand after the value was decoded
    json,         // an object or an array
    jwtHeader,    // the header of a JSON Web Token
    jwtPayload,   // its payload; the label gives the signature's size
    base64,       // base64 or base64url text that decodes to text
    saml,         // a SAML message in base64
    samlDeflated, // a SAML message deflated, then in base64 (the redirect binding)
    note,         // a line that says why a value was not looked inside
};

struct InsideLayer;

// One line of a layer: "name:  value", or a text alone when name is null (the
// decoded text of an encoded or base64 layer, a line of XML). An item holds
// children (the members of a JSON object or array, the content of an XML
// element), or layers that its value holds in turn, or neither.
struct InsideItem {
    const char* name; // null: a text alone
    std::size_t nameLength;
    const char* value;
    std::size_t valueLength;
    InsideItem* children;
    InsideLayer* layers;
    InsideItem* next;
};

struct InsideLayer {
    InsideKind kind;
    const char* label; // "URL query", "JWT payload (signature of 9 bytes, not checked)"
    std::size_t labelLength;
    InsideItem* items;
    InsideLayer* next; // the next layer of the same value (a token's payload after its header)
};

// Layers within layers: a value's own layers are the first, and what they hold
// goes at most this many deep in all.
inline constexpr int insideDepthLimit = 4;

// A deflated message may inflate to at most this many bytes, and to at most
// insideInflateRatio times its own size.
inline constexpr std::size_t insideInflateLimit = 16 * 1024 * 1024;
inline constexpr std::size_t insideInflateRatio = 100;

// The layers of one value and the memory that holds them (engineAlloc).
struct InsideTree {
    InsideTree() = default;
    InsideTree(const InsideTree&) = delete;
    InsideTree& operator=(const InsideTree&) = delete;
    ~InsideTree();

    InsideLayer* layers = nullptr; // null: nothing inside
    struct InsideBlock* blocks = nullptr;
};

// Looks inside the length bytes of value, which need not be terminated and are
// not changed, and leaves what it found in tree (emptied first). When memory
// runs out the tree holds one note that says so. Texts in the tree are not
// terminated; their control bytes but the line feed are shown as spaces.
void lookInside(const char* value, std::size_t length, InsideTree& tree);
