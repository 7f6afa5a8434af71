/*
 * Writes the tree of layers that lookInside finds in a value as nested JSON, straight into the
 * block writer. Layers and items recurse into each other: a layer writes its items, and an item
 * writes its child items, then the layers of its own value. The output, and the call stack with
 * it, thus go as deep as the tree.
 */
#include "json_inside.h"

#include "../engine/inside_values.h"
#include "json_output.h"

namespace {

const char* kindName(InsideKind kind) {
    switch (kind) {
    case InsideKind::urlQuery:
        return "url_query";
    case InsideKind::urlFragment:
        return "url_fragment";
    case InsideKind::form:
        return "form";
    case InsideKind::encodedAgain:
        return "encoded_again";
    case InsideKind::json:
        return "json";
    case InsideKind::jwtHeader:
        return "jwt_header";
    case InsideKind::jwtPayload:
        return "jwt_payload";
    case InsideKind::base64:
        return "base64";
    case InsideKind::saml:
        return "saml";
    case InsideKind::samlDeflated:
        return "saml_deflated";
    // Leaves the switch for the return below it; with no default, a compiler can warn of a kind
    // that has no case.
    case InsideKind::note:
        break;
    }
    return "note";
}

void writeLayers(BlockWriter& out, const InsideLayer* layers);

void writeItems(BlockWriter& out, const InsideItem* items) {
    out.put('[');
    for (const InsideItem* item = items; item; item = item->next) {
        // Only the head of the list goes without a comma before it, so three items get two commas.
        if (item != items)
            out.append(", ", 2);
        out.put('{');
        // A null name makes a text item; an empty name that is not null still gives "name": "".
        if (item->name) {
            out.appendText("\"name\": ");
            writeJsonString(out, item->name, item->nameLength);
            out.appendText(", \"value\": ");
        } else {
            out.appendText("\"text\": ");
        }
        // The result is dropped: ill-formed bytes show as U+FFFD, with no "_bytes" member beside
        // them as writeJsonTextMember would add.
        writeJsonString(out, item->value, item->valueLength);
        if (item->children) {
            out.appendText(", \"children\": ");
            writeItems(out, item->children);
        }
        if (item->layers) {
            out.appendText(", \"inside\": ");
            writeLayers(out, item->layers);
        }
        out.put('}');
    }
    out.put(']');
}

void writeLayers(BlockWriter& out, const InsideLayer* layers) {
    out.put('[');
    for (const InsideLayer* layer = layers; layer; layer = layer->next) {
        if (layer != layers)
            out.append(", ", 2);
        out.appendText("{\"kind\": \"");
        // Needs no escaping, as kindName returns only lowercase letters, digits and underscores.
        out.appendText(kindName(layer->kind));
        out.appendText("\", \"label\": ");
        writeJsonString(out, layer->label, layer->labelLength);
        if (layer->items) {
            out.appendText(", \"items\": ");
            writeItems(out, layer->items);
        }
        out.put('}');
    }
    out.put(']');
}

} // namespace

void writeJsonInside(BlockWriter& out, const char* value, std::size_t length) {
    InsideTree tree;
    lookInside(value, length, tree);
    out.appendText(", \"inside\": ");
    writeLayers(out, tree.layers);
}
