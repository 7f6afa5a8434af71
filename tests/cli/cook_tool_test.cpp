// The tool's failures that a real run cannot be made to show on demand: memory
// running out at each allocation, and writes that do not reach standard output.
#include "../../cli/cook_tool.h"
#include "../../engine/listing.h"
#include "../../engine/memory.h"
#include "../../engine/query_parser.h"
#include "../../engine/tab_record.h"
#include "../scratch_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#ifndef _WIN32
#include <sched.h>
#endif
#include <string>
#include <vector>

namespace {

std::string contentOf(std::FILE* stream) {
    std::rewind(stream);
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Standard input is a file holding input, read from its from-th byte on.
ToolRun runTool(const std::string& input, std::vector<const char*> args, long from = 0) {
    std::FILE* in = scratchStream();
    std::FILE* out = scratchStream();
    std::FILE* err = scratchStream();
    std::fwrite(input.data(), 1, input.size(), in);
    std::fseek(in, from, SEEK_SET);
    args.insert(args.begin(), "sorvane-cook");
    const int status =
        runCookTool(static_cast<int>(args.size()), const_cast<char**>(args.data()), in, out, err);
    ToolRun run{status, contentOf(out), contentOf(err)};
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return run;
}

TEST(CookTool, EveryAllocationFailureIsOneLineAndStatusOne) {
    const std::string input = "a=1&b=hello+world&c=" + std::string(100000, 'x');
    for (const auto& args :
         {std::vector<const char*>{}, std::vector<const char*>{"--tab"},
          std::vector<const char*>{"--crlf"}, std::vector<const char*>{"--json"},
          std::vector<const char*>{"--lines"}, std::vector<const char*>{"--tab", "--header"},
          std::vector<const char*>{"--get", "a"}}) {
        for (unsigned long nth = 1;; ++nth) {
            const long live = engineLiveBlocks();
            failAllocation(nth);
            const ToolRun run = runTool(input, args);
            failAllocation(0);
            EXPECT_EQ(engineLiveBlocks(), live) << "allocation " << nth << " leaked";
            if (run.status == 0) {
                EXPECT_EQ(run.err, "");
                break;
            }
            EXPECT_EQ(run.status, 1) << "allocation " << nth;
            EXPECT_EQ(run.out, "") << "allocation " << nth;
            EXPECT_NE(run.err.find("out of memory"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        }
    }
}

#ifdef _WIN32
// The arguments in UTF-16 are made UTF-8 in blocks of their own: each failing
// in turn is one line, status 1, no output and no leak.
TEST(CookTool, TheWideArgumentsRunOutOfMemory) {
    std::FILE* in = scratchStream();
    std::fputs("a=1", in);
    for (unsigned long nth = 1;; ++nth) {
        std::FILE* out = scratchStream();
        std::FILE* err = scratchStream();
        std::rewind(in);
        wchar_t program[] = L"sorvane-cook";
        wchar_t get[] = L"--get";
        wchar_t name[] = L"a";
        wchar_t* args[] = {program, get, name, nullptr};
        const long live = engineLiveBlocks();
        failAllocation(nth);
        const int status = runCookToolWide(3, args, in, out, err);
        failAllocation(0);
        EXPECT_EQ(engineLiveBlocks(), live) << "allocation " << nth << " leaked";
        const std::string written = contentOf(out);
        const std::string told = contentOf(err);
        std::fclose(out);
        std::fclose(err);
        if (status == 0) {
            EXPECT_EQ(written, "1\n");
            break;
        }
        EXPECT_EQ(status, 1) << "allocation " << nth;
        EXPECT_EQ(written, "") << "allocation " << nth;
        // The pointers' block and one for each argument come first.
        if (nth <= 4)
            EXPECT_EQ(told, "sorvane-cook: out of memory while reading the command line\n");
        else
            EXPECT_NE(told.find("out of memory"), std::string::npos) << told;
    }
    std::fclose(in);
}
#endif

TEST(CookTool, ReadingTheInputRunsOutOfMemory) {
    // The block that holds the input is the first allocation.
    failAllocation(1);
    const ToolRun run = runTool("a=1", {});
    failAllocation(0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "sorvane-cook: standard input: out of memory while reading it\n");
}

// A request whose form is put together from its query and its chunked body:
// each allocation made to fail in turn is one line, status 1 and no output,
// the one for the assembled form told as the input's.
TEST(CookTool, EveryAllocationOfARequestsFormCanFail) {
    const std::string request = "POST /f?a=1 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "3\r\nb=2\r\n0\r\n\r\n";
    std::vector<std::string> errors;
    for (unsigned long nth = 1;; ++nth) {
        const long live = engineLiveBlocks();
        failAllocation(nth);
        const ToolRun run = runTool(request, {});
        failAllocation(0);
        EXPECT_EQ(engineLiveBlocks(), live) << "allocation " << nth << " leaked";
        if (run.status == 0) {
            EXPECT_EQ(run.out, "a:  1\nb:  2\n");
            break;
        }
        EXPECT_EQ(run.status, 1) << "allocation " << nth;
        EXPECT_EQ(run.out, "") << "allocation " << nth;
        errors.push_back(run.err);
    }
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors[1], "sorvane-cook: standard input: out of memory while reading it\n")
        << "the assembled form is the second allocation";
}

// A text long enough for the tool to share it among threads, with what the
// cuts between them must not disturb: empty pieces, a final "&", pieces
// without "=", escapes, line feeds and wrapped values.
std::string longText() {
    std::string text;
    const std::string pieces[] = {"a=1",         "",
                                  "b",           "note=First+line%0Asecond+line+",
                                  "x=%41%4a%2B", "long=" + std::string(1500, 'w')};
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) {
        text += pieces[i % 6];
        text += i % 7 == 0 ? "&&" : "&";
        if (i % 5 == 0) {
            text += 'v';
            text += std::to_string(i);
            text += '=';
            text.append(static_cast<std::size_t>(i % 97), 'z');
            text += "+end&";
        }
    }
    return text;
}

// The listing and the record as the list gives them.
std::string fromTheList(const std::string& source, bool tab) {
    std::string text = source;
    int16_t count = 0;
    CgiVar* list = decodeandaccomodatedata(text.data(), &count);
    EXPECT_NE(list, nullptr);
    std::FILE* stream = scratchStream();
    if (tab)
        writeTabRecord(stream, count, list);
    else
        writeListing(stream, count, list);
    const std::string written = contentOf(stream);
    std::fclose(stream);
    freeCgiVars(list, count);
    return written;
}

TEST(CookTool, ALongTextGivesWhatItsListGives) {
    std::string text = longText();
    // Within the limit of variables, for the list to be made at all.
    std::size_t pieces = 0;
    for (char c : text)
        pieces += c == '&';
    ASSERT_LT(pieces, 32767u);
    const ToolRun listing = runTool(text, {});
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.err, "");
    EXPECT_TRUE(listing.out == fromTheList(text, false)) << "the listing differs";
    const ToolRun record = runTool(text, {"--tab"});
    EXPECT_EQ(record.status, 0);
    EXPECT_TRUE(record.out == fromTheList(text, true)) << "the record differs";
    std::string crlf;
    crlf.reserve(listing.out.size() * 2);
    for (char c : listing.out) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    EXPECT_TRUE(runTool(text, {"--crlf"}).out == crlf) << "the CR LF listing differs";
}

// Each allocation of a cook of text failing in turn, up to the most-th or
// until the cook needs no more: one line on standard error, no output, no leak.
void expectEachAllocationFailureTold(const std::string& text, unsigned long most) {
    for (unsigned long nth = 1; nth <= most; ++nth) {
        const long live = engineLiveBlocks();
        failAllocation(nth);
        const ToolRun run = runTool(text, {});
        failAllocation(0);
        EXPECT_EQ(engineLiveBlocks(), live) << "allocation " << nth << " leaked";
        if (run.status == 0)
            break;
        EXPECT_EQ(run.status, 1) << "allocation " << nth;
        EXPECT_EQ(run.out, "") << "allocation " << nth;
        EXPECT_NE(run.err.find("out of memory"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
}

TEST(CookTool, RunningOutOfMemoryOnALongTextWritesNothing) {
    expectEachAllocationFailureTold(longText(), 12);
}

// A multipart request, chunked, with a binary file among text parts and no
// closing delimiter: de-chunked in place and read where it stands, its parts
// take blocks for their names and notes, and every allocation failing in
// turn is told as the others are, before anything is written.
TEST(CookTool, EveryAllocationOfAMultipartFormCanFail) {
    using namespace std::string_literals;
    const std::string body =
        "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
        "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"z\"\r\n"
        "\r\n\0\r\n\0\r\n--b\r\nContent-Disposition: form-data; name=\"n=m\"\r\n\r\nv\r\n"
        "--b\r\nContent-Disposition: form-data; name=\"c\"\r\n\r\n3"s;
    char sizes[64];
    std::snprintf(sizes, sizeof sizes, "%x", static_cast<unsigned>(body.size() - 32));
    const std::string request = "POST /f?q=0 HTTP/1.1\r\nContent-Type: multipart/form-data; "
                                "boundary=b\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" +
                                body.substr(0, 32) + "\r\n" + sizes + "\r\n" + body.substr(32) +
                                "\r\n0\r\n\r\n";
    expectEachAllocationFailureTold(request, ~0ul);
    const ToolRun run = runTool(request, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "q:  0\na:  1\nf:  (file \"z\", 4 bytes)\nn:  m=v\nc:  3\n"
                       "(body cut short: no closing boundary)\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(runTool(request, {"--tab"}).out, "0\t1\t(file \"z\", 4 bytes)\tm=v\t3");
}

// A long text whose listing outgrows it in places: line feeds in values, each
// followed by the indent, and empty pieces, between stretches that shrink
// (escapes). The output of each thread runs over the text it has decoded,
// until it catches up with the decoding.
std::string outgrowingText() {
    std::string shrinking;
    for (int i = 0; i < 60; ++i)
        shrinking += "%4" + std::string(1, "0123456789ABCDEF"[i % 16]);
    std::string growing;
    for (int i = 0; i < 100; ++i)
        growing += "%0A";
    std::string text;
    for (int i = 0; text.size() < 1536 * 1024; ++i) {
        const bool grows = i / 500 % 2 == 1;
        text += grows ? "g=x" + growing + "y&&&" : "s=" + shrinking + "&";
    }
    return text;
}

TEST(CookTool, ALongTextThatOutgrowsItselfGivesWhatItsListGives) {
    const std::string text = outgrowingText();
    const ToolRun listing = runTool(text, {});
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.err, "");
    const std::string expected = fromTheList(text, false);
    ASSERT_GT(expected.size(), text.size()) << "the listing must outgrow the text";
    EXPECT_TRUE(listing.out == expected) << "the listing differs";
    EXPECT_TRUE(runTool(text, {"--tab"}).out == fromTheList(text, true)) << "the record differs";
}

TEST(CookTool, RunningOutOfMemoryWhileTheOutputOutgrowsTheTextWritesNothing) {
    expectEachAllocationFailureTold(outgrowingText(), ~0ul);
}

#ifndef _WIN32
// Holds the thread to the first of its processors, as taskset does, for its
// scope: a long file is then cooked on one thread, from its own pages.
struct OnOneProcessor {
    cpu_set_t former;
    OnOneProcessor() {
        sched_getaffinity(0, sizeof former, &former);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &former)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OnOneProcessor() { sched_setaffinity(0, sizeof former, &former); }
};

// A plain form cooked from the file's pages, also with white space at its
// end, which is left out; one with white space within, one after a URL's
// start and one past the start of standard input, whose text is changed in
// place or begins within a page, from a copy or an offset.
struct OnePageCase {
    const char* name;
    std::string input;
    long from;
};

std::vector<OnePageCase> onOneProcessorCases() {
    const std::string plain = longText();
    std::string spaced;
    for (std::size_t i = 0; i < plain.size(); ++i)
        spaced += i % 4099 == 7 ? std::string("\r\n") + plain[i] : std::string(1, plain[i]);
    return {{"plain", plain, 0},
            {"white space", spaced, 0},
            {"a final line break", plain + "\r\n", 0},
            {"white space at its end over more than a page", plain + std::string(5000, ' '), 0},
            {"a URL", "https://example.com/form?" + plain, 0},
            {"a URL and a final line break", "https://example.com/form?" + plain + "\n", 0},
            {"standard input past its start", "skipped&" + plain, 8}};
}

TEST(CookTool, OnOneProcessorALongFileGivesWhatItsListGives) {
    const OnOneProcessor one;
    const std::string listing = fromTheList(longText(), false);
    const std::string record = fromTheList(longText(), true);
    for (const OnePageCase& each : onOneProcessorCases()) {
        const ToolRun run = runTool(each.input, {}, each.from);
        EXPECT_EQ(run.status, 0) << each.name;
        EXPECT_EQ(run.err, "") << each.name;
        EXPECT_TRUE(run.out == listing) << each.name << ": the listing differs";
        EXPECT_TRUE(runTool(each.input, {"--tab"}, each.from).out == record)
            << each.name << ": the record differs";
    }
    const std::string outgrowing = outgrowingText();
    EXPECT_TRUE(runTool(outgrowing, {}).out == fromTheList(outgrowing, false))
        << "a listing that outgrows its text";
}

TEST(CookTool, OnOneProcessorRunningOutOfMemoryOnALongFileWritesNothing) {
    const OnOneProcessor one;
    for (const OnePageCase& each : onOneProcessorCases()) {
        for (unsigned long nth = 1; nth <= 12; ++nth) {
            const long live = engineLiveBlocks();
            failAllocation(nth);
            const ToolRun run = runTool(each.input, {}, each.from);
            failAllocation(0);
            EXPECT_EQ(engineLiveBlocks(), live) << each.name << ", allocation " << nth;
            if (run.status == 0)
                break;
            EXPECT_EQ(run.status, 1) << each.name << ", allocation " << nth;
            EXPECT_EQ(run.out, "") << each.name << ", allocation " << nth;
            EXPECT_NE(run.err.find("out of memory"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        }
    }
}
#endif

} // namespace
