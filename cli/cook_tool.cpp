#include "cook_tool.h"

#include "../engine/block_writer.h"
#include "../engine/files.h"
#include "../engine/form_text.h"
#include "../engine/listing.h"
#include "../engine/query_parser.h"
#include "../engine/report_error.h"
#include "../engine/streamed_output.h"
#include "parallel_cook.h"
#include "read_input.h"
#include "shared_work.h"
#include "version.h"

#include <atomic>
#include <cerrno>
#include <cstring>

static const char usageLine[] = "usage: sorvane-cook [--tab] [--crlf] [--form] [--inside] [FILE]\n";
static const char helpText[] =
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
    "  --tab      write the values as one TAB-delimited record instead\n"
    "  --crlf     end every line with CR LF, as the Sorvane window shows it\n"
    "  --form     take the text as form data as it stands: no URL, request or\n"
    "             multipart body\n"
    "  --inside   beneath each value, what it holds: a URL's query, a form,\n"
    "             text encoded again, JSON, a JSON Web Token, base64 text or a\n"
    "             SAML message, layer by layer, on lines marked \"| \"\n"
    "  --help     show this text\n"
    "  --version  show the version\n";
static const char versionLine[] = "sorvane-cook " SORVANE_VERSION "\n";

static std::FILE* errors = stderr;
// A failure is told once, even when several threads meet it.
static std::atomic<bool> errorTold;

// The engine's messages become one line each on standard error.
void reportError(const char* caption, const char* text) {
    if (!errorTold.exchange(true))
        std::fprintf(errors, "sorvane-cook: %s: %s\n", caption, text);
}

struct Options {
    bool tab = false;
    bool crlf = false;
    bool form = false;          // the text is the form itself, never a URL or a request
    bool inside = false;        // the listing shows what each value holds
    const char* file = nullptr; // null: standard input
};

// Returns false, having said why, when the arguments are not understood.
static bool parseOptions(int argc, char** argv, Options& options, bool& help, bool& version) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnded && std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && std::strcmp(arg, "--help") == 0) {
            help = true;
        } else if (!optionsEnded && std::strcmp(arg, "--version") == 0) {
            version = true;
        } else if (!optionsEnded && std::strcmp(arg, "--tab") == 0) {
            options.tab = true;
        } else if (!optionsEnded && std::strcmp(arg, "--crlf") == 0) {
            options.crlf = true;
        } else if (!optionsEnded && std::strcmp(arg, "--form") == 0) {
            options.form = true;
        } else if (!optionsEnded && std::strcmp(arg, "--inside") == 0) {
            options.inside = true;
        } else if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(errors, "sorvane-cook: unknown option %s\n%s", arg, usageLine);
            return false;
        } else if (options.file) {
            std::fprintf(errors, "sorvane-cook: only one FILE can be cooked at a time\n%s",
                         usageLine);
            return false;
        } else {
            options.file = arg;
        }
    }
    return true;
}

int runCookTool(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err) {
    errors = err;
    errorTold = false;
    Options options;
    bool help = false;
    bool version = false;
    if (!parseOptions(argc, argv, options, help, version))
        return 2;
    if (help || version) {
        errno = 0;
        if (help) {
            std::fputs(usageLine, out);
            std::fputs(helpText, out);
        } else {
            std::fputs(versionLine, out);
        }
        if (std::fflush(out) == 0 && !std::ferror(out))
            return 0;
        std::fprintf(errors, "sorvane-cook: standard output: %s\n",
                     errno ? std::strerror(errno) : "write error");
        return 1;
    }

    const bool fromStandardInput = !options.file || std::strcmp(options.file, "-") == 0;
    const char* name = fromStandardInput ? "standard input" : options.file;
    std::FILE* source = in;
    if (!fromStandardInput) {
        errno = 0;
        source = openFile(options.file, "rb");
        if (!source) {
            std::fprintf(errors, "sorvane-cook: %s: %s\n", name, std::strerror(errno));
            return 1;
        }
    }
    InputText input;
    const bool read = readInput(source, name, errors, input);
    if (source != in)
        std::fclose(source);
    if (!read)
        return 1;

    // A whole URL or request cooks as the form it carries. Only its start is
    // looked at, so a form text costs nothing and stays where it is.
    FormText form;
    if (!options.form && !findFormText(input.text, input.length, form)) {
        std::fprintf(errors, "sorvane-cook: %s: out of memory while reading it\n", name);
        return 1;
    }
    const bool whole =
        options.form || (!form.assembled && form.start == 0 && form.length == input.length);
    char* text = whole ? input.text : formTextIn(input.text, form);

    // Text tallied as it was read needs no second pass unless it holds white
    // space to remove or a zero byte that ends it early.
    const bool plain = whole && input.tallied && input.tally.plain;
    const std::size_t length = plain ? input.length : removeWhitespaceLength(text);
    const PieceCount counted =
        plain ? countOfTally(input.tally, length) : countPieces(text, length);
    // A multipart body's parts follow the form text's variables.
    const std::size_t parts = form.multipart.counted.vars;
    // Told here, with the input's name: the engine's own message names its function.
    if (counted.pieces + parts > static_cast<std::size_t>(maxCgiVars)) {
        std::fprintf(errors, "sorvane-cook: %s: too many variables (at most 32,767)\n", name);
        return 1;
    }

    PartBlocks partBlocks;
    if (!startFoundParts(form, partBlocks))
        return 1;

    errno = 0;
    std::FILE* sink = options.crlf ? textView(out) : out;
    if (!sink) {
        std::fprintf(errors, "sorvane-cook: standard output: %s\n", std::strerror(errno));
        return 1;
    }
    bool decoded = false;
    {
        BlockWriter writer(sink);
        if (!options.tab)
            writeListingHeader(writer, static_cast<int>(counted.pieces + parts));
        unsigned threads = 1;
        if constexpr (threaded) {
            if (length >= parallelFrom)
                threads = threadsToUse();
            if (threads > 1)
                decoded = cookInParallel(text, length, counted, options.tab, options.inside, writer,
                                         threads);
        }
        if (threads == 1) {
            StreamedOutput streamed{writer, options.tab, true, options.inside && !options.tab};
            // Only a failure to get the decoding block stops it, before any output.
            decoded = decodeEachVar(text, length, counted, writeStreamedVar, &streamed);
        }
        if (decoded && parts) {
            StreamedOutput streamed{writer, options.tab, counted.pieces == 0};
            decoded = eachFoundPartVar(input.text, form, partBlocks, writeStreamedVar, &streamed);
        }
        if (decoded && !options.tab)
            writeUncookedBody(writer, form.uncooked);
    }
    const bool written =
        options.crlf ? closeTextView(sink) : std::fflush(out) == 0 && !std::ferror(out);
    if (!decoded)
        return 1;
    if (!written) {
        std::fprintf(errors, "sorvane-cook: standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
