// The cook in memory, stage by stage, on generated form texts from 1 KB to 29 MB
// and from 1 to 32,767 fields. Build it in the native-release preset for figures
// worth reading:
//   build/native-release/bench/engine_bench [--benchmark_filter=Cook]
// Debian's library warns that it was built as DEBUG: that is about the library's
// own code; the timed loops are inline, compiled here with the engine.
#include "listing.h"
#include "memory.h"
#include "query_parser.h"
#include "report_error.h"
#include "tab_record.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

// A failed cook is shown on the terminal; the benchmark then stops with an error.
void reportError(const char* caption, const char* text) {
    std::fprintf(stderr, "engine_bench: %s: %s\n", caption, text);
}

namespace {

constexpr std::int64_t kilobyte = 1024;
constexpr std::int64_t megabyte = 1024 * kilobyte;
constexpr std::int64_t largest = 29 * megabyte;

// The words of bench/make_form.py: about one escape per 10 bytes, as browsers
// send punctuation, line breaks and UTF-8 letters.
const std::vector<std::string> words = {
    "form",  "value",   "the",    "quick",     "brown",      "fox",
    "order", "Sorvane", "ticket", "caf%C3%A9", "na%C3%AFve", "%22quoted%22",
    "a%26b", "x%3Dy",   "100%25", "%2C",       "%0D%0A"};

// Exactly size bytes: fields fields "fieldN=" with values of words joined by "+",
// each field padded to its share with letters, so that sizes compare exactly.
std::string makeForm(std::int64_t size, int fields) {
    std::mt19937 rng(2026);
    std::string text;
    text.reserve(static_cast<std::size_t>(size));
    const std::int64_t share = size / fields;
    const std::int64_t remainder = size % fields;
    for (int i = 0; i < fields; ++i) {
        const std::string name = "field" + std::to_string(i);
        const std::int64_t budget = share + (i < remainder ? 1 : 0);
        std::int64_t room = budget - (i ? 1 : 0) - static_cast<std::int64_t>(name.size()) - 1;
        if (i)
            text += '&';
        text += name;
        text += '=';
        bool first = true;
        for (;;) {
            const std::string& word = words[rng() % words.size()];
            const std::int64_t need = static_cast<std::int64_t>(word.size()) + (first ? 0 : 1);
            if (need > room)
                break;
            if (!first)
                text += '+';
            text += word;
            room -= need;
            first = false;
        }
        if (room > 0)
            text.append(static_cast<std::size_t>(room), 'z');
    }
    return text;
}

// Each text is made once per size and field count, however often Google
// Benchmark calls the function while it settles on an iteration count.
const std::string& formText(std::int64_t size, int fields) {
    static std::map<std::pair<std::int64_t, int>, std::string> made;
    auto found = made.find({size, fields});
    if (found == made.end())
        found = made.emplace(std::make_pair(size, fields), makeForm(size, fields)).first;
    return found->second;
}

// A fresh, terminated copy of text, as the tool reads it: the parser consumes it.
char* freshCopy(const std::string& text) {
    char* copy = static_cast<char*>(engineAlloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.data(), text.size() + 1);
    return copy;
}

struct Parsed {
    CgiVar* list = nullptr;
    int16_t count = 0;
};

// Copies and parses text, freeing the copy, as sorvane-cook does.
Parsed parse(const std::string& text) {
    Parsed parsed;
    char* copy = freshCopy(text);
    if (!copy)
        return parsed;
    removeWhitespace(copy);
    parsed.list = decodeandaccomodatedata(copy, &parsed.count);
    engineFree(copy);
    return parsed;
}

// The decoded variables of a text, kept for the benchmarks of the writers alone.
const Parsed& parsedText(std::int64_t size, int fields) {
    struct Kept {
        Parsed parsed;
        ~Kept() { freeCgiVars(parsed.list, parsed.count); }
    };
    static std::map<std::pair<std::int64_t, int>, Kept> kept;
    auto found = kept.find({size, fields});
    if (found == kept.end()) {
        found = kept.try_emplace({size, fields}).first;
        found->second.parsed = parse(formText(size, fields));
    }
    return found->second.parsed;
}

// Output goes to /dev/null through a large buffer, so the writers' own work is
// what is timed, not the file system's.
std::FILE* discardingStream() {
    static std::unique_ptr<char[]> buffer(new char[4 * megabyte]);
    static std::FILE* stream = [] {
        std::FILE* opened = std::fopen("/dev/null", "w");
        if (opened)
            std::setvbuf(opened, buffer.get(), _IOFBF, 4 * megabyte);
        return opened;
    }();
    return stream;
}

void describe(benchmark::State& state, const std::string& text, int fields) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["size"] =
        benchmark::Counter(static_cast<double>(text.size()), benchmark::Counter::kDefaults,
                           benchmark::Counter::OneK::kIs1024);
    state.counters["fields"] = fields;
}

// The whole cook, nothing excluded: copy, white space, decoding, the listing and
// the TAB record, freeing.
void Cook(benchmark::State& state) {
    const std::int64_t size = state.range(0);
    const int fields = static_cast<int>(state.range(1));
    const std::string& text = formText(size, fields);
    std::FILE* sink = discardingStream();
    if (!sink) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    for (auto _ : state) {
        const Parsed parsed = parse(text);
        if (!parsed.list) {
            state.SkipWithError("the cook failed");
            break;
        }
        writeListing(sink, parsed.count, parsed.list);
        writeTabRecord(sink, parsed.count, parsed.list);
        std::fflush(sink);
        freeCgiVars(parsed.list, parsed.count);
    }
    describe(state, text, fields);
}

// What every cook pays before the engine starts: the fresh copy.
void CopyOnly(benchmark::State& state) {
    const std::string& text = formText(state.range(0), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        char* copy = freshCopy(text);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        engineFree(copy);
    }
    describe(state, text, static_cast<int>(state.range(1)));
}

void RemoveWhitespaceOnly(benchmark::State& state) {
    const std::string& text = formText(state.range(0), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        char* copy = freshCopy(text);
        removeWhitespace(copy);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        engineFree(copy);
    }
    describe(state, text, static_cast<int>(state.range(1)));
}

// Copy, white space and decoding; the freeing of the variables is not timed.
void ParseOnly(benchmark::State& state) {
    const std::string& text = formText(state.range(0), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        const Parsed parsed = parse(text);
        if (!parsed.list) {
            state.SkipWithError("the parse failed");
            break;
        }
        state.PauseTiming();
        freeCgiVars(parsed.list, parsed.count);
        state.ResumeTiming();
    }
    describe(state, text, static_cast<int>(state.range(1)));
}

// One writer alone, on variables parsed beforehand.
template <typename Write> void writerOnly(benchmark::State& state, Write write) {
    const int fields = static_cast<int>(state.range(1));
    const std::string& text = formText(state.range(0), fields);
    const Parsed& parsed = parsedText(state.range(0), fields);
    std::FILE* sink = discardingStream();
    if (!parsed.list || !sink) {
        state.SkipWithError("no variables or no /dev/null");
        return;
    }
    for (auto _ : state) {
        write(sink, parsed.count, parsed.list);
        std::fflush(sink);
    }
    describe(state, text, fields);
}

void ListingOnly(benchmark::State& state) {
    writerOnly(state, [](std::FILE* sink, int16_t count, const CgiVar* list) {
        writeListing(sink, count, list);
    });
}

void TabRecordOnly(benchmark::State& state) {
    writerOnly(state, writeTabRecord);
}

// freeCgiVars alone; the parse that makes the variables is not timed.
void FreeOnly(benchmark::State& state) {
    const std::string& text = formText(state.range(0), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        const Parsed parsed = parse(text);
        state.ResumeTiming();
        if (!parsed.list) {
            state.SkipWithError("the parse failed");
            break;
        }
        freeCgiVars(parsed.list, parsed.count);
    }
    describe(state, text, static_cast<int>(state.range(1)));
}

// Every size with every field count that fits: a field needs room for its name
// ("field32766=" and "&") and a few bytes of value.
void sizesAndFields(benchmark::internal::Benchmark* b) {
    for (const std::int64_t size : {kilobyte, 64 * kilobyte, megabyte, 8 * megabyte, largest})
        for (const int fields : {1, 100, maxCgiVars})
            if (size / fields >= 16)
                b->Args({size, fields});
    // 1 MB at the 29 MB text's density of fields, for comparing time per byte.
    b->Args({megabyte, (maxCgiVars + 14) / 29});
}

void largestText(benchmark::internal::Benchmark* b) {
    b->Args({largest, maxCgiVars});
}

} // namespace

BENCHMARK(Cook)->ArgNames({"size", "fields"})->Apply(sizesAndFields)->Unit(benchmark::kMillisecond);
// Each stage on its own, on the largest text.
#define STAGE_BENCHMARK(stage)                                                                     \
    BENCHMARK(stage)                                                                               \
        ->ArgNames({"size", "fields"})                                                             \
        ->Apply(largestText)                                                                       \
        ->Unit(benchmark::kMillisecond)
STAGE_BENCHMARK(CopyOnly);
STAGE_BENCHMARK(RemoveWhitespaceOnly);
STAGE_BENCHMARK(ParseOnly);
STAGE_BENCHMARK(ListingOnly);
STAGE_BENCHMARK(TabRecordOnly);
STAGE_BENCHMARK(FreeOnly);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
#ifdef SORVANE_BENCH_SANITIZED
    // The sanitizers' checks cost far more than the engine's own work.
    std::fprintf(stderr, "engine_bench: built with sanitizers; use the native-release preset "
                         "for real figures\n");
    benchmark::AddCustomContext("sanitizers", "on: figures are not representative");
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
