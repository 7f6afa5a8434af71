// The lines of what a value holds, beneath the value's own lines in the
// listing. Each starts with the indent of a continuation line and "| ", so a
// reader tells them from the value's own at a glance; each layer opens with a
// line that names it, and its fields stand four places further in:
//
//     redirect:  https://shop.example/cart?item=42&qty=2
//         | URL query
//         |     item:  42
//         |     qty:  2
//
// What a field holds in turn follows it, marked "| " once more at its indent;
// the members of a JSON object or array and the content of an XML element
// stand two places in from their parent.
#pragma once

#include "block_writer.h"
#include "inside_values.h"
#include "listing.h"

#include <cstddef>

// Writes the lines of the layers of tree.
void writeInsideTree(BlockWriter& out, const InsideTree& tree,
                     const FormatSettings& settings = formatSettings);

// Looks inside the length bytes of value and writes what it holds; nothing
// when it holds nothing.
void writeInsideLines(BlockWriter& out, const char* value, std::size_t length,
                      const FormatSettings& settings = formatSettings);
