/*
 * Keeps what the engine reports in one shared list and turns its results into strings the tests
 * can compare. reportError and the window's own error operation both append to shownMessages, and
 * only the flag tells them apart, so a test that counts messages has to clear the list first.
 */
#include "test_support.h"

#include "../scratch_stream.h"
#include "memory.h"
#include "report_error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

std::vector<ShownMessage> shownMessages;

void clearMessages() {
    shownMessages.clear();
}

void reportError(const char* caption, const char* text) {
    shownMessages.push_back({caption, text, false});
}

static void recordResultText(void* window, const char* text) {
    static_cast<RecordingWindow*>(window)->resultText = text;
}

static void recordOwnedError(void*, const char* caption, const char* text) {
    shownMessages.push_back({caption, text, true});
}

MainWindowOps RecordingWindow::ops() {
    // The window's own address travels as the untyped first argument, so the RecordingWindow must
    // outlive the returned operations and stay where it is.
    return {this, recordResultText, recordOwnedError};
}

Variables variablesOf(const CgiVar* list, int count) {
    Variables vars;
    for (int i = 0; i < count; ++i)
        vars.emplace_back(list[i].name, list[i].value);
    return vars;
}

std::optional<Variables> parse(const std::string& text) {
    char* buffer = static_cast<char*>(engineAlloc(text.size() + 1));
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    removeWhitespace(buffer);
    // Stays -1 unless the parser stores a count; variablesOf is reached only with a list.
    int16_t count = -1;
    CgiVar* list = decodeandaccomodatedata(buffer, &count);
    std::optional<Variables> vars;
    if (list)
        vars = variablesOf(list, count);
    // The pairs own copies by now, so the list and the buffer can go.
    freeCgiVars(list, count);
    engineFree(buffer);
    return vars;
}

// On Windows an empty value removes the variable just as null does; elsewhere it leaves the
// variable set but empty.
void setEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    // "NAME=" removes the variable.
    std::string assignment = std::string(name) + "=" + (value ? value : "");
    _putenv(assignment.c_str());
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

std::string visible(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 32 || c >= 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

std::string fileContent(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string writtenBy(const std::function<void(std::FILE*)>& write) {
    std::FILE* stream = scratchStream();
    write(stream);
    // Reading may follow writing on one stream only after repositioning; write must leave the
    // stream open.
    std::rewind(stream);
    std::string text;
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, stream)) > 0;)
        text.append(block, got);
    std::fclose(stream);
    return text;
}
