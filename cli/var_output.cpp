/*
 * Writes decoded variables in one of five output formats, all through a single BlockWriter. Output
 * goes in three steps: writeOutputStart writes what precedes the variables, writeVar is called
 * back once for each variable, and writeOutputEnd adds what follows. The format picks the branch
 * in each step, and the VarOutput passed as context carries the separator state from one variable
 * to the next.
 */
#include "var_output.h"

#include "../engine/inside_listing.h"
#include "../engine/listing.h"
#include "../engine/tab_record.h"
#include "byte_runs.h"
#include "json_output.h"

#include <cstring>

namespace {

// Bytes that a line of --lines cannot hold as they are.
bool escaped(char c) {
    // The vector test in unescapedRun and the letters chosen in writeEscapedText cover these same
    // four bytes; change all three together.
    return c == '\n' || c == '\r' || c == '\t' || c == '\\';
}

// How many bytes from at on need no escape.
std::size_t unescapedRun(const char* bytes, std::size_t at, std::size_t length) {
    return unmarkedRun(bytes, at, length, escaped, [](auto v) {
#ifdef __SSE2__
        // Each comparison sets a matching byte to all ones, so the combined result marks every
        // byte that needs an escape.
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                         _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
                            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                                         _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
#else
        return v;
#endif
    });
}

// The bytes with a line feed, carriage return, TAB and backslash written as
// \n, \r, \t and \\, so that they take no more than the line they are on.
void writeEscapedText(BlockWriter& out, const char* bytes, std::size_t length) {
    // For a, TAB, b: the run "a" is copied, the TAB becomes \t, then the run "b" reaches the end
    // and the loop breaks. Empty input writes nothing.
    for (std::size_t at = 0; at < length;) {
        const std::size_t run = unescapedRun(bytes, at, length);
        out.append(bytes + at, run);
        at += run;
        if (at == length)
            break;
        // The run stopped short of the end, so this byte is one of the four, and the last case
        // below can only be a backslash.
        const char c = bytes[at++];
        out.put('\\');
        out.put(c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\t' ? 't' : '\\');
    }
}

// A VarTaker for the header line: the names as the record writes its values.
bool writeTabName(void* context, const char* name, std::size_t nameLength, const char*,
                  std::size_t) {
    VarOutput& output = *static_cast<VarOutput*>(context);
    if (!output.first)
        output.out.put('\t');
    writeTabValue(output.out, name, nameLength);
    output.first = false;
    return true;
}

} // namespace

bool writeVar(void* context, const char* name, std::size_t nameLength, const char* value,
              std::size_t valueLength) {
    VarOutput& output = *static_cast<VarOutput*>(context);
    BlockWriter& out = output.out;
    switch (output.format.kind) {
    case OutputKind::listing:
        writeListingEntry(out, name, nameLength, value, valueLength);
        if (output.format.inside)
            writeInsideLines(out, value, valueLength);
        break;
    case OutputKind::tab:
        // The flag decides, not the text written so far: an empty first value followed by "x"
        // still gives a TAB and then x.
        if (!output.first)
            out.put('\t');
        writeTabValue(out, value, valueLength);
        break;
    case OutputKind::json:
        writeJsonVar(out, output.first, name, nameLength, value, valueLength, output.format.inside);
        break;
    case OutputKind::lines:
        writeEscapedText(out, name, nameLength);
        out.append(":  ", 3);
        writeEscapedText(out, value, valueLength);
        out.put('\n');
        break;
    case OutputKind::get:
        // Lengths are compared first, so memcmp stays within both names and "id" does not match
        // "idx".
        if (nameLength == output.format.getNameLength &&
            std::memcmp(name, output.format.getName, nameLength) == 0) {
            out.append(value, valueLength);
            out.put(output.format.getEnd);
            ++output.found;
        }
        break;
    }
    output.first = false;
    // A failed write does not stop the variables here: BlockWriter ignores fwrite's result,
    // leaving only the stream's error flag to tell of it.
    return true;
}

bool writeOutputStart(BlockWriter& out, const OutputFormat& format, const char* text,
                      std::size_t length, const PieceCount& counted, const char* input,
                      const FormText& form, PartBlocks& parts) {
    if (format.kind == OutputKind::listing)
        writeListingHeader(out, static_cast<int>(counted.pieces + form.multipart.counted.vars));
    if (format.kind == OutputKind::json)
        writeJsonStart(out);
    if (format.kind != OutputKind::tab || !format.header)
        return true;
    // A context of its own, so that writing the names leaves the caller's first flag alone.
    VarOutput names{out, format, true};
    // Names from the text come before those from the parts; the columns match only if the values
    // follow in that order.
    if (!decodeEachVar(text, length, counted, writeTabName, &names) ||
        !eachFoundPartVar(input, form, parts, writeTabName, &names))
        return false;
    out.put('\n');
    return true;
}

void writeOutputEnd(BlockWriter& out, const OutputFormat& format, const UncookedBody& body,
                    std::size_t variables) {
    if (format.kind == OutputKind::listing || format.kind == OutputKind::lines)
        writeUncookedBody(out, body);
    if (format.kind != OutputKind::json)
        return;
    // With no variables, the first note opens the array; a second note then finds first false and
    // is separated from it.
    bool first = variables == 0;
    if (body.cutShort) {
        writeJsonNote(out, first, cutShortNote, "", 0);
        first = false;
    }
    if (body.type) {
        writeJsonNote(out, first, notCookedNote, body.type, body.length);
        first = false;
    }
    writeJsonEnd(out, first);
}
