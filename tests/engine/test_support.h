// What the engine tests stand in for: the program's reportError and the main
// window's two operations, each recording what it was given.
#pragma once

#include "cook_results.h"
#include "query_parser.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ShownMessage {
    std::string caption;
    std::string text;
    bool ownedByMainWindow;

    bool operator==(const ShownMessage&) const = default;
};

// Every message shown since the last clearMessages().
extern std::vector<ShownMessage> shownMessages;
void clearMessages();

// A main window whose result box is a string; nullopt until a cook sets it.
struct RecordingWindow {
    std::optional<std::string> resultText;
    MainWindowOps ops();
};

using Variables = std::vector<std::pair<std::string, std::string>>;

// The variables of a list, as strings.
Variables variablesOf(const CgiVar* list, int count);

// removeWhitespace and decodeandaccomodatedata on a copy of text; the list is
// released again. nullopt when the parser returned no list.
std::optional<Variables> parse(const std::string& text);

// Sets an environment variable, or removes it when value is null.
void setEnvironment(const char* name, const char* value);

// Readable form of a byte string for failure messages: control bytes escaped.
std::string visible(const std::string& bytes);

// What write puts into a binary stream.
std::string writtenBy(const std::function<void(std::FILE*)>& write);

// A file's whole content, read in binary mode.
std::string fileContent(const std::string& path);
