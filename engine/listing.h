// The readable listing of decoded variables: "name:  value", long values wrapped.
#pragma once

#include "block_writer.h"
#include "form_text.h"
#include "query_parser.h"

#include <cstdint>
#include <cstdio>

struct FormatSettings {
    int8_t lineWidth;  // the width every wrap decision is made against
    int8_t wrapIndent; // spaces opening each continuation line
    int8_t wordWrap;   // nonzero: long values are wrapped (output mode 0 only)
    int8_t outputMode; // 0: named lines; 2: values run together; other: one value a line
    int8_t showTotal;  // nonzero: a "Total parameters" header (output mode 0 only)
};

// The settings of this build; nothing changes them while it runs.
inline constexpr FormatSettings formatSettings{59, 4, 1, 0, 0};

// Writes the listing of the first count variables of list to stream, with
// lookInside each value followed by the lines of what it holds. Write errors
// are the caller's to check on the stream.
void writeListing(std::FILE* stream, int16_t count, const CgiVar* list,
                  const FormatSettings& settings = formatSettings, bool lookInside = false);

// The same a variable at a time, for a caller that keeps no list: the header
// (when the settings ask for one), then each variable in turn.
void writeListingHeader(BlockWriter& out, int count,
                        const FormatSettings& settings = formatSettings);
void writeListingEntry(BlockWriter& out, const char* name, std::size_t nameLength,
                       const char* value, std::size_t valueLength,
                       const FormatSettings& settings = formatSettings);

// An entry of which every line starts with prefix: "name:  value", or the
// value alone when name is null, laid out as an entry of the listing in the
// width that the prefix leaves (at least minimumPrefixedWidth); a line feed of
// the value, too, is followed by the prefix.
inline constexpr int minimumPrefixedWidth = 20;
void writePrefixedEntry(BlockWriter& out, const char* prefix, std::size_t prefixLength,
                        const char* name, std::size_t nameLength, const char* value,
                        std::size_t valueLength, const FormatSettings& settings = formatSettings);

// The line that ends the listing of a request whose body was not cooked,
// "(body not cooked: TYPE)", or of a multipart body without its closing
// delimiter, "(body cut short: no closing boundary)"; nothing otherwise.
void writeUncookedBody(BlockWriter& out, const UncookedBody& body);

// The texts of those lines, within their parentheses; TYPE follows the first.
inline constexpr char notCookedNote[] = "body not cooked: ";
inline constexpr char cutShortNote[] = "body cut short: no closing boundary";
