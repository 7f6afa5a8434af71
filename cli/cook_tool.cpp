#include "cook_tool.h"

#include "../engine/block_writer.h"
#include "../engine/files.h"
#include "../engine/form_text.h"
#include "../engine/listing.h"
#include "../engine/memory.h"
#include "../engine/query_parser.h"
#include "../engine/report_error.h"
#ifdef _WIN32
#include "../engine/text_encoding.h"
#endif
#include "mapped_input.h"
#include "parallel_cook.h"
#include "read_input.h"
#include "shared_work.h"
#include "tool_options.h"
#include "var_output.h"
#include "version.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

// SORVANE_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
static const char versionLine[] = "sorvane-cook " SORVANE_VERSION "\n";

static std::FILE* errors = stderr;
// A failure is told once, even when several threads meet it.
static std::atomic<bool> errorTold;

// The engine's messages become one line each on standard error.
void reportError(const char* caption, const char* text) {
    // exchange hands back the old value, so of several threads failing at once just the one that
    // found false prints; later messages are dropped until runCookTool clears the flag.
    if (!errorTold.exchange(true))
        std::fprintf(errors, "sorvane-cook: %s: %s\n", caption, text);
}

// Closes a file opened by name on every way out.
struct ClosedAtEnd {
    std::FILE* file;
    ~ClosedAtEnd() {
        if (file)
            std::fclose(file);
    }
};

int runCookTool(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err) {
    errors = err;
    errorTold = false;
    Options options;
    if (!parseOptions(argc, argv, options, errors))
        return 2;
    if (options.help || options.version) {
        errno = 0;
        if (options.help) {
            writeHelp(out);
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
    // Open to the end: a mapped file's stamp is taken again after the cook.
    const ClosedAtEnd opened{source != in ? source : nullptr};
    InputText input;
    if (!readInput(source, name, errors, input))
        return 1;

    // A whole URL or request cooks as the form it carries. Only its start is
    // looked at, so a form text costs nothing and stays where it is.
    std::optional<FormText> formFound;
    const auto findForm = [&] {
        formFound.emplace();
        if (options.form || findFormText(input.text, input.length, *formFound))
            return true;
        std::fprintf(errors, "sorvane-cook: %s: out of memory while reading it\n", name);
        return false;
    };
    if (!findForm())
        return 1;
    const auto isWhole = [&] {
        return options.form || (!formFound->assembled && formFound->start == 0 &&
                                formFound->length == input.length);
    };
    // A mapped text is a plain form; one that is not whole (a URL, a query
    // after "?" or "#") is changed in place, so it is copied and its form
    // found again there: another program may have changed the file's pages
    // since, and what was found in them may be of another version.
    if constexpr (threaded) {
        if (input.mapped() && !isWhole() &&
            (!keepInputPrivately(input, source, name, errors) || !findForm()))
            return 1;
    }
    FormText& form = *formFound;
    const bool whole = isWhole();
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
    const OutputFormat& format = options.format;
    bool decoded = false;
    std::size_t found = 0; // --get: the values written
    {
        BlockWriter writer(sink);
        decoded =
            writeOutputStart(writer, format, text, length, counted, input.text, form, partBlocks);
        unsigned threads = 1;
        if constexpr (threaded) {
            // Threads cook over the text's own memory: a mapped text is one thread's.
            if (length >= parallelFrom && !input.mapped())
                threads = threadsToUse();
            if (decoded && threads > 1)
                decoded = cookInParallel(text, length, counted, format, writer, threads, found);
        }
        if (decoded && threads == 1) {
            VarOutput output{writer, format, true};
            // Only a failure to get the decoding block stops it, before any output.
            decoded = decodeEachVar(text, length, counted, writeVar, &output);
            found = output.found;
        }
        if (decoded && parts) {
            VarOutput output{writer, format, counted.pieces == 0};
            decoded = eachFoundPartVar(input.text, form, partBlocks, writeVar, &output);
            found += output.found;
        }
        // Of a mapped file, what was written is of one version only if the
        // file is still as it was; if not, the rest is not written.
        if constexpr (threaded) {
            if (decoded && input.mapped())
                decoded = mappedFileUnchanged(input, source, name, errors);
        }
        if (decoded)
            writeOutputEnd(writer, format, form.uncooked, counted.pieces + parts);
        else
            writer.discard();
    }
    const bool written =
        options.crlf ? closeTextView(sink) : std::fflush(out) == 0 && !std::ferror(out);
    if (!decoded)
        return 1;
    if (!written) {
        std::fprintf(errors, "sorvane-cook: standard output: %s\n", std::strerror(errno));
        return 1;
    }
    // As grep does: no such variable, nothing written, status 1.
    return format.kind == OutputKind::get && found == 0 ? 1 : 0;
}

#ifdef _WIN32
int runCookToolWide(int argc, wchar_t** wideArgv, std::FILE* in, std::FILE* out, std::FILE* err) {
    // One block for the pointers, then one for each argument.
    char** argv = static_cast<char**>(engineAlloc(sizeof(char*) * (argc + 1)));
    int made = 0;
    if (argv) {
        while (made < argc && (argv[made] = narrowPath(wideArgv[made])))
            ++made;
        argv[made] = nullptr;
    }
    int status = 1;
    if (made == argc)
        status = runCookTool(argc, argv, in, out, err);
    else
        std::fputs("sorvane-cook: out of memory while reading the command line\n", err);
    for (int i = 0; i < made; ++i)
        engineFree(argv[i]);
    engineFree(argv);
    return status;
}
#endif
