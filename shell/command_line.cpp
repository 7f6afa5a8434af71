#include "../engine/text_encoding.h"
#include "shell.h"

char* commandArgument;

// An empty text that openPath may be given: it is never written to, being
// shorter than the two characters that make an argument worth opening.
static char noArgument[] = "";

char* commandArgumentOf(char* commandLine) {
    if (!commandLine[0] || !commandLine[1])
        return noArgument;
    char* at = commandLine;
    if (*at == '"') {
        ++at;
        while (*at && *at != '"')
            ++at;
        if (!*at)
            return noArgument; // a quoted name without its closing quote
        ++at;                  // no space is needed after the closing quote
    } else {
        ++at;
        while (*at && *at != ' ')
            ++at;
    }
    while (*at == ' ') // a tab is neither a separator nor skipped
        ++at;
    return at;
}

char* getCommandArgument() {
    // The wide command line holds a name in any script, where the code page's
    // would hold a question mark; as UTF-8 it parses as before, a quote and a
    // space being the same single bytes. The copy lives for the whole run.
    char* line = narrowPath(GetCommandLineW());
    return line ? commandArgumentOf(line) : noArgument;
}
