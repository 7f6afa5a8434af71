// What a value holds, as the "inside" member of its JSON object: the layers
// that the listing shows beneath it, as data.
//   "inside": [{"kind": "url_query", "label": "URL query",
//               "items": [{"name": "item", "value": "42"}]}]
// An item is {"name": N, "value": V} or, for a text alone (a decoded text, a
// line of XML), {"text": T}; it has "children" (a JSON object's members, an
// XML element's content) and "inside" (the layers its value holds in turn)
// where it has them. A value with nothing inside has "inside": [].
#pragma once

#include "../engine/block_writer.h"

#include <cstddef>

// The member, a comma and a space first.
void writeJsonInside(BlockWriter& out, const char* value, std::size_t length);
