/*
 * Turns the tree that lookInside builds into indented listing lines. Items and layers are walked
 * by two functions that call each other, going down one level per nesting step. They share one
 * Prefix, which each step lengthens before going down and cuts back afterwards, so siblings start
 * at the same indent.
 */
#include "inside_listing.h"

#include <cstring>

namespace {

// The start of a line at the current place: spaces and markers. Nesting
// deeper than it can hold (never reached: layers and nesting both have a
// limit) stays at its last indent.
struct Prefix {
    char text[512];
    std::size_t length = 0;

    // Appends all of more or none of it, and returns the earlier length either way, so restoring
    // that length is right even when nothing was added.
    std::size_t add(const char* more, std::size_t size) {
        const std::size_t before = length;
        if (length + size <= sizeof text) {
            std::memcpy(text + length, more, size);
            length += size;
        }
        return before;
    }
};

void writeLayers(BlockWriter& out, const InsideLayer* layer, Prefix& prefix,
                 const FormatSettings& settings);

void writeItems(BlockWriter& out, const InsideItem* item, Prefix& prefix,
                const FormatSettings& settings) {
    for (; item; item = item->next) {
        writePrefixedEntry(out, prefix.text, prefix.length, item->name, item->nameLength,
                           item->value, item->valueLength, settings);
        if (item->children) {
            const std::size_t before = prefix.add("  ", 2);
            writeItems(out, item->children, prefix, settings);
            prefix.length = before;
        }
        // Runs after the children, with the prefix already cut back, so the layers' "| " stands at
        // the item's own indent.
        if (item->layers) {
            const std::size_t before = prefix.add("| ", 2);
            writeLayers(out, item->layers, prefix, settings);
            prefix.length = before;
        }
    }
}

void writeLayers(BlockWriter& out, const InsideLayer* layer, Prefix& prefix,
                 const FormatSettings& settings) {
    for (; layer; layer = layer->next) {
        out.append(prefix.text, prefix.length);
        out.append(layer->label, layer->labelLength);
        out.put('\n');
        // With a wrapIndent of 4 the label follows 6 bytes of prefix and its items 10; a layer
        // inside such an item follows 12.
        const std::size_t before = prefix.add("    ", 4);
        writeItems(out, layer->items, prefix, settings);
        prefix.length = before;
    }
}

} // namespace

void writeInsideTree(BlockWriter& out, const InsideTree& tree, const FormatSettings& settings) {
    if (!tree.layers)
        return;
    Prefix prefix;
    // Added singly, so an indent wider than the prefix fills it instead of being dropped whole.
    for (int i = 0; i < settings.wrapIndent; ++i)
        prefix.add(" ", 1);
    prefix.add("| ", 2);
    writeLayers(out, tree.layers, prefix, settings);
}

void writeInsideLines(BlockWriter& out, const char* value, std::size_t length,
                      const FormatSettings& settings) {
    // Owns the memory its layers point into, so it must outlive the writing.
    InsideTree tree;
    lookInside(value, length, tree);
    writeInsideTree(out, tree, settings);
}
