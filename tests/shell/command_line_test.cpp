// The argument part of a command line: which launches open a file, and what
// they hand over to a running instance.
#include "../../shell/shell.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CommandLine, ArgumentIsTheTailAfterTheProgramName) {
    struct Case {
        const char* line;
        const char* argument;
    };
    const Case cases[] = {
        {"", ""},
        {"s", ""},                               // one character
        {"sorvane.exe", ""},                     // an unquoted name alone
        {"\"C:\\Sorvane\\sorvane.exe\"   ", ""}, // a quoted name, then only spaces
        {"\"sorvane.exe\" form.txt", "form.txt"},
        {"\"sorvane.exe\"form.txt", "form.txt"},    // no space needed after the quote
        {"sorvane.exe   form.txt  ", "form.txt  "}, // trailing spaces stay
        {"sorvane.exe \"a b.txt\"", "\"a b.txt\""}, // the quotes stay
        {"sorvane.exe\tform.txt", ""},              // a tab does not separate
        {"\"sorvane.exe form.txt", ""},             // no closing quote
        {"sorvane.exe a b", "a b"},
        {"sorvane.exe x", "x"},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        const char* argument = commandArgumentOf(line.data());
        EXPECT_EQ(std::string(argument), c.argument) << "command line [" << c.line << "]";
        if (*argument) {
            EXPECT_GE(argument, line.data());
            EXPECT_LT(argument, line.data() + line.size()) << "the argument lies in the line";
        }
    }
}

} // namespace
