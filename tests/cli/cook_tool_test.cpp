// The tool's failures that a real run cannot be made to show on demand: memory
// running out at each allocation, and writes that do not reach standard output.
#include "../../cli/cook_tool.h"
#include "../../engine/memory.h"

#include <gtest/gtest.h>

#include <cstdio>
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

ToolRun runTool(const std::string& input, std::vector<const char*> args) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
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
    for (const auto& args : {std::vector<const char*>{}, std::vector<const char*>{"--tab"},
                             std::vector<const char*>{"--crlf"}}) {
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

TEST(CookTool, ReadingTheInputRunsOutOfMemory) {
    // The block that holds the input is the first allocation.
    failAllocation(1);
    const ToolRun run = runTool("a=1", {});
    failAllocation(0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "sorvane-cook: standard input: out of memory while reading it\n");
}

} // namespace
