#include "streamed_output.h"

#include "inside_listing.h"
#include "listing.h"
#include "tab_record.h"

bool writeStreamedVar(void* context, const char* name, std::size_t nameLength, const char* value,
                      std::size_t valueLength) {
    StreamedOutput& streamed = *static_cast<StreamedOutput*>(context);
    if (streamed.tab) {
        if (!streamed.first)
            streamed.out.put('\t');
        writeTabValue(streamed.out, value, valueLength);
    } else {
        writeListingEntry(streamed.out, name, nameLength, value, valueLength);
        if (streamed.lookInside)
            writeInsideLines(streamed.out, value, valueLength);
    }
    streamed.first = false;
    return true;
}
