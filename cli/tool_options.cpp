#include "tool_options.h"

#include <cstring>

const char usageLine[] = "usage: sorvane-cook [OPTION]... [--] [FILE]\n";

static const char helpIntroduction[] =
    "Decodes URL-encoded form data (a=1&b=hello+world%21) from FILE, or from\n"
    "standard input when FILE is absent or \"-\", and writes one line per\n"
    "variable: the name, a colon, two spaces and the value, long values wrapped.\n"
    "\n"
    "A whole URL (http:// or https://) gives its query, or without one a\n"
    "fragment that holds \"=\"; a text starting with \"?\" or \"#\" gives what\n"
    "follows up to the next \"#\"; a whole HTTP/1.x request gives its target's\n"
    "query, then its body when that has no Content-Type or the form type\n"
    "(de-chunked when chunked); a body of another type is named on a last line,\n"
    "\"(body not cooked: TYPE)\". A multipart/form-data body, a request's or bare\n"
    "(its first line \"--\" and the boundary), gives a variable for each named\n"
    "part: a text part's bytes as they are, a file part (file \"NAME\", TYPE,\n"
    "N bytes); it is read to its end, zero bytes and all, and one without its\n"
    "closing boundary ends with \"(body cut short: no closing boundary)\".\n"
    "Any other text is the form itself.\n"
    "\n"
    "Options (--tab, --json, --lines and --get choose the output, one of them):\n";

static const char helpEnd[] =
    "\n"
    "Exit status: 0 done, 1 failed (or --get found no such variable), 2 bad usage.\n";

static void chooseFormat(Options& options, OutputKind kind) {
    options.format.kind = kind;
}

// One record per option. A format option chooses the output, and only one
// such option may be given; set takes the argument of one that has one.
struct OptionRecord {
    const char* name;
    const char* argument; // the argument's name in the help; null for none
    bool format;
    void (*set)(Options& options, const char* argument);
    const char* help; // its lines in --help, after the option
};

static const OptionRecord optionRecords[] = {
    {"--tab", nullptr, true, [](Options& o, const char*) { chooseFormat(o, OutputKind::tab); },
     "write the values as one TAB-delimited record instead"},
    {"--header", nullptr, false, [](Options& o, const char*) { o.format.header = true; },
     "with --tab: a first line of the names, TAB-delimited"},
    {"--json", nullptr, true, [](Options& o, const char*) { chooseFormat(o, OutputKind::json); },
     "write a JSON array, an object a line: {\"name\": N, \"value\": V};\n"
     "a text that is not UTF-8 has U+FFFD for each bad sequence, and\n"
     "its bytes in base64 beside it (\"name_bytes\", \"value_bytes\")"},
    {"--lines", nullptr, true, [](Options& o, const char*) { chooseFormat(o, OutputKind::lines); },
     "write one line a variable, never wrapped, with \\n, \\r, \\t and\n"
     "\\\\ for a line feed, carriage return, TAB and backslash"},
    {"--get", "NAME", true,
     [](Options& o, const char* name) {
         chooseFormat(o, OutputKind::get);
         o.format.getName = name;
         o.format.getNameLength = std::strlen(name);
     },
     "write the value of every variable named NAME, as it is, each\n"
     "followed by a line feed; exit status 1 when there is none"},
    {"-0", nullptr, false, [](Options& o, const char*) { o.zeroEnd = true; },
     "with --get: a zero byte after each value instead, for xargs -0"},
    {"--inside", nullptr, false, [](Options& o, const char*) { o.format.inside = true; },
     "beneath each value, what it holds: a URL's query, a form, text\n"
     "encoded again, JSON, a JSON Web Token, base64 text or a SAML\n"
     "message, layer by layer, on lines marked \"| \"; with --json, an\n"
     "\"inside\" member; the TAB record keeps the values alone"},
    {"--crlf", nullptr, false, [](Options& o, const char*) { o.crlf = true; },
     "end every line with CR LF, as the Sorvane window shows it"},
    {"--form", nullptr, false, [](Options& o, const char*) { o.form = true; },
     "take the text as form data as it stands: no URL, request or\n"
     "multipart body"},
    {"--help", nullptr, false, [](Options& o, const char*) { o.help = true; }, "show this text"},
    {"--version", nullptr, false, [](Options& o, const char*) { o.version = true; },
     "show the version"},
};

static const OptionRecord* recordOf(const char* arg, const char*& argument) {
    for (const OptionRecord& record : optionRecords) {
        const std::size_t length = std::strlen(record.name);
        if (std::strncmp(arg, record.name, length) != 0)
            continue;
        if (arg[length] == '\0') {
            argument = nullptr;
            return &record;
        }
        if (record.argument && arg[length] == '=') {
            argument = arg + length + 1;
            return &record;
        }
    }
    return nullptr;
}

static bool refuse(std::FILE* errors, const char* problem, const char* first,
                   const char* second = "") {
    std::fputs("sorvane-cook: ", errors);
    std::fprintf(errors, problem, first, second);
    std::fputc('\n', errors);
    std::fputs(usageLine, errors);
    return false;
}

bool parseOptions(int argc, char** argv, Options& options, std::FILE* errors) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            if (options.file)
                return refuse(errors, "only one FILE can be cooked at a time", "");
            options.file = arg;
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        const char* argument = nullptr;
        const OptionRecord* record = recordOf(arg, argument);
        if (!record)
            return refuse(errors, "unknown option %s", arg);
        if (record->argument && !argument) {
            if (i + 1 == argc)
                return refuse(errors, "%s needs a %s", record->name, record->argument);
            argument = argv[++i];
        }
        if (record->format) {
            if (options.formatOption && std::strcmp(options.formatOption, record->name) != 0)
                return refuse(errors, "%s and %s cannot be combined", options.formatOption,
                              record->name);
            options.formatOption = record->name;
        }
        record->set(options, argument);
    }
    const OutputKind kind = options.format.kind;
    if (options.format.header && kind != OutputKind::tab)
        return refuse(errors, "--header goes only with --tab", "");
    if (options.zeroEnd && kind != OutputKind::get)
        return refuse(errors, "-0 goes only with --get", "");
    if (options.format.inside && (kind == OutputKind::lines || kind == OutputKind::get))
        return refuse(errors, "--inside does not go with %s, which writes a variable a line",
                      options.formatOption);
    if (options.crlf && kind == OutputKind::get)
        return refuse(errors, "--crlf does not go with --get, which writes values as they are", "");
    options.format.getEnd = options.zeroEnd ? '\0' : '\n';
    return true;
}

void writeHelp(std::FILE* out) {
    std::fputs(usageLine, out);
    std::fputs(helpIntroduction, out);
    for (const OptionRecord& record : optionRecords) {
        char option[32];
        std::snprintf(option, sizeof option, "%s%s%s", record.name, record.argument ? " " : "",
                      record.argument ? record.argument : "");
        std::fprintf(out, "  %-12s ", option);
        for (const char* c = record.help; *c; ++c) {
            std::fputc(*c, out);
            if (*c == '\n')
                std::fputs("               ", out); // under the first line's text
        }
        std::fputc('\n', out);
    }
    std::fprintf(out, "  %-12s %s\n", "--", "end the options: what follows is the FILE");
    std::fputs(helpEnd, out);
}
