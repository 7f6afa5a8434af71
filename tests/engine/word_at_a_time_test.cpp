// The engine's loops work a machine word at a time; these cases hold them to a
// byte-at-a-time reading of the same rules, on random texts made to hit every
// alignment, escape position and wrap decision.
#include "listing.h"
#include "query_parser.h"
#include "tab_record.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Only 9 to 13 and 32 count. The neighbours 8, 14 and 31 and the byte A0 do not, which is why the
// random alphabets below contain some of them.
bool white(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return (b >= 9 && b <= 13) || b == 32;
}

std::string plainRemoveWhitespace(const std::string& text) {
    std::string out;
    for (char c : text)
        if (!white(c))
            out += c;
    return out;
}

// Never rejects a character. Clearing bit 32 folds lower case into upper case, so "a" is 97, then
// 65, then 10. A character that is no hex digit still gives a number: "z" gives 35.
int digit(unsigned char c) {
    return c <= 64 || c >= 128 ? c - 48 : (c & 223) - 55;
}

// Pluses are replaced before any escape is read, so a "%2B" still decodes to a plus. An escape
// needs two characters after the percent sign; "%4" at the end is copied as it stands. The sum is
// cut to one byte: "%zz" gives 16 * 35 + 35 = 595, which leaves 83, an "S".
std::string plainDecode(std::string text) {
    for (char& c : text)
        if (c == '+')
            c = ' ';
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '%' && text.size() - i > 2) {
            out += static_cast<char>(16 * digit(static_cast<unsigned char>(text[i + 1])) +
                                     digit(static_cast<unsigned char>(text[i + 2])));
            i += 3;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The wrap segment by segment, as the rules state it.
std::string plainWrap(const std::string& name, const std::string& value, const FormatSettings& s) {
    // A segment is a word with the white space after it, from p up to scan. The colon and two
    // spaces take the three columns added to the name's length.
    std::string out = name + ":  ";
    const long long length = static_cast<long long>(value.size());
    long long column = static_cast<long long>(name.size()) + 3, p = 0, scan = 0;
    bool last = false;
    while (scan <= length) {
        if (scan < length && !white(value[scan])) {
            ++scan;
            continue;
        }
        while (scan < length && white(value[scan]))
            ++scan;
        // The last segment counts one position more than it has bytes: in "ab cd" the segments
        // measure 3 and 3. Going past length also ends the outer loop, and an empty value still
        // passes through once.
        if (scan == length)
            scan = length + 1;
        // With a width of 20 and a name of 4 the column is 7, so a segment of 12 stays on the line
        // and one of 13 moves to the next.
        if (scan - p > s.lineWidth - column - 1) {
            out += '\n' + std::string(static_cast<std::size_t>(s.wrapIndent), ' ');
            column = s.wrapIndent;
        }
        column += scan - p;
        if (scan == length + 1)
            last = true;
        for (; p < (last ? scan - 1 : scan); ++p) {
            out += value[static_cast<std::size_t>(p)];
            // A line feed in the value is followed by the indent at once, and the column starts
            // again from there; white space after it in the same segment is written but not
            // counted.
            if (value[static_cast<std::size_t>(p)] == '\n') {
                out += std::string(static_cast<std::size_t>(s.wrapIndent), ' ');
                column = s.wrapIndent;
            }
        }
    }
    return out + '\n';
}

std::string written(void (*write)(std::FILE*, int16_t, const CgiVar*, const FormatSettings&),
                    const std::string& name, const std::string& value, const FormatSettings& s) {
    CgiVar var{const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str())};
    return writtenBy([&](std::FILE* stream) { write(stream, 1, &var, s); });
}

void listing(std::FILE* stream, int16_t count, const CgiVar* list, const FormatSettings& s) {
    writeListing(stream, count, list, s);
}

// Takes settings it does not use, so that written can call both writers through one signature.
void record(std::FILE* stream, int16_t count, const CgiVar* list, const FormatSettings&) {
    writeTabRecord(stream, count, list);
}

// Random text from a small alphabet heavy in the bytes that matter.
std::string randomText(std::mt19937& rng, std::size_t length, const std::string& alphabet) {
    std::string text;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (std::size_t i = 0; i < length; ++i)
        text += alphabet[pick(rng)];
    return text;
}

TEST(WordAtATime, RemoveWhitespaceAndDecodeMatchTheBytewiseRules) {
    std::mt19937 rng(7);
    // The literal is split after \x1f because the digits that follow would extend the escape. None
    // of the alphabets holds a zero byte, so reading the buffer back with c_str() loses nothing.
    const std::string alphabets[] = {"ab%+ \t\r\n\v\f=&\x80\xff\x7f\x08\x0e\x1f"
                                     "0123456789ABCDEFcdef",
                                     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab +%", "%%%%+2A",
                                     "%41+", "abcdefghijklmnopqrstuvwxyz+"};
    for (int round = 0; round < 4000; ++round) {
        const std::string& alphabet = alphabets[round % 5];
        const std::string text =
            randomText(rng, std::uniform_int_distribution<std::size_t>(0, 300)(rng), alphabet);
        std::string buffer = text;
        removeWhitespace(buffer.data());
        const std::string removed = buffer.c_str();
        ASSERT_EQ(visible(removed), visible(plainRemoveWhitespace(text))) << visible(text);
        std::string decoded = text;
        decoded.resize(urlDecode(decoded.data(), decoded.size()));
        ASSERT_EQ(visible(decoded), visible(plainDecode(text))) << visible(text);
        // Blocks of exactly the text's size, so that a reach past either is caught.
        std::vector<char> in(text.begin(), text.end()), out(text.size());
        const std::size_t length = urlDecodeTo(out.data(), in.data(), in.size());
        const std::string whole = plainDecode(text);
        // Escapes such as "%00" decode to a zero byte, and urlDecodeTo is held to the text before
        // the first one. Without a zero, find gives npos and substr keeps everything.
        ASSERT_EQ(visible(std::string(out.data(), length)),
                  visible(whole.substr(0, whole.find('\0'))))
            << visible(text);
    }
}

// Each piece of a text is decoded with the text after it at hand, which the
// wide reads may reach into: an escape cut short by the piece's end, or an
// "&" among the next bytes, must still read as the piece alone gives it.
TEST(WordAtATime, EachPieceDecodesAsItselfWhateverFollowsIt) {
    std::mt19937 rng(5);
    const std::string alphabets[] = {"ab%+=0123456789ABCDEF", "%%%%41+=", "a%0A%00+=xyz",
                                     "abcdefghijklmnopqrstuvwxyz%4=", "%"};
    for (int round = 0; round < 1500; ++round) {
        const std::string& alphabet = alphabets[round % 5];
        std::vector<std::string> pieces(std::uniform_int_distribution<std::size_t>(1, 12)(rng));
        std::string text;
        for (std::string& piece : pieces) {
            piece =
                randomText(rng, std::uniform_int_distribution<std::size_t>(0, 400)(rng), alphabet);
            text += (&piece == pieces.data() ? "" : "&") + piece;
        }
        std::vector<std::string> got;
        const auto take = [](void* context, const char* name, std::size_t nameLength,
                             const char* value, std::size_t valueLength) {
            static_cast<std::vector<std::string>*>(context)->push_back(
                std::string(name, nameLength) + '=' + std::string(value, valueLength));
            return true;
        };
        // A block of exactly the text's size, so that a reach past it is caught.
        const std::vector<char> block(text.begin(), text.end());
        ASSERT_TRUE(decodeEachVar(block.data(), block.size(),
                                  countPieces(block.data(), block.size()), take, &got));
        std::vector<std::string> expected;
        for (const std::string& piece : pieces) {
            std::string decoded = plainDecode(piece);
            decoded = decoded.substr(0, decoded.find('\0'));
            if (decoded.find('=') == std::string::npos)
                decoded += '=';
            expected.push_back(decoded);
        }
        // A final empty piece gives no variable.
        if (pieces.back().empty())
            expected.pop_back();
        ASSERT_EQ(got.size(), expected.size()) << visible(text);
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(visible(got[i]), visible(expected[i])) << visible(text);
    }
}

// A text that another program changes while it is decoded (a mapped file)
// can hold longer pieces than it was counted with: each is cut to the longest
// counted, so the block that the count sized is never written past.
TEST(WordAtATime, APieceLongerThanCountedIsCutToTheCount) {
    const std::string text = "a=" + std::string(300, 'x') + "%41%42&b=" + std::string(200, '+');
    std::vector<std::string> got;
    const auto take = [](void* context, const char* name, std::size_t nameLength, const char* value,
                         std::size_t valueLength) {
        static_cast<std::vector<std::string>*>(context)->push_back(
            std::string(name, nameLength) + '=' + std::string(value, valueLength));
        return true;
    };
    const std::vector<char> block(text.begin(), text.end());
    ASSERT_TRUE(decodeEachVar(block.data(), block.size(), PieceCount{2, 10}, take, &got));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], "a=xxxxxxxx");
    for (const std::string& var : got)
        EXPECT_LE(var.size(), 11u) << var; // the "=" of a name alone added
}

TEST(WordAtATime, WrapMatchesTheSegmentBySegmentRules) {
    std::mt19937 rng(11);
    const FormatSettings settings[] = {
        formatSettings, {20, 2, 1, 0, 0}, {10, 8, 1, 0, 0}, {4, 0, 1, 0, 0}, {59, 30, 1, 0, 0}};
    const std::string alphabets[] = {"aaab  \n", "abcdefgh \t", "xxxxxxxxxxxxxxx \n\n\r", "a "};
    for (int round = 0; round < 6000; ++round) {
        // Five settings and four alphabets share no factor, so each pairing comes up once in 20
        // rounds.
        const FormatSettings& s = settings[round % 5];
        const std::string name(std::uniform_int_distribution<std::size_t>(0, 60)(rng), 'n');
        const std::string value = randomText(
            rng, std::uniform_int_distribution<std::size_t>(0, 260)(rng), alphabets[round % 4]);
        // Only values that take the wrapped path are compared with the wrap.
        const uint32_t room =
            static_cast<uint32_t>(s.lineWidth) - static_cast<uint32_t>(name.size()) - 3u;
        // The room is unsigned: a width of 59 and a name of 50 leave 6, so a value of 5 bytes
        // stays on one line and one of 6 is wrapped. A name too long for the line wraps the number
        // around to a huge one, and the value is then expected unwrapped.
        const std::string expected = static_cast<uint32_t>(value.size()) >= room
                                         ? plainWrap(name, value, s)
                                         : name + ":  " + value + "\n";
        ASSERT_EQ(visible(written(listing, name, value, s)), visible(expected))
            << "name of " << name.size() << ", value " << visible(value) << ", width "
            << int(s.lineWidth) << ", indent " << int(s.wrapIndent);
        // Now and then again into an output block that is nearly full, so that
        // its wide stores must give way to plain ones.
        if (round % 5 != 0)
            continue;
        const std::size_t left = std::uniform_int_distribution<std::size_t>(0, 200)(rng);
        const std::string withFiller = writtenBy([&](std::FILE* stream) {
            BlockWriter out(stream);
            // Sized so that exactly left bytes of the block remain free when the entry begins.
            const std::string filler(sizeof out.block - left, 'F');
            out.append(filler.data(), filler.size());
            writeListingEntry(out, name.data(), name.size(), value.data(), value.size(), s);
        });
        // Only the tail is compared, as the filler comes before the entry.
        ASSERT_EQ(visible(withFiller.substr(withFiller.size() - expected.size())),
                  visible(expected))
            << "with " << left << " bytes left, name of " << name.size() << ", value "
            << visible(value);
    }
}

TEST(WordAtATime, TabRecordTurnsEveryWhiteSpaceByteIntoASpace) {
    std::mt19937 rng(5);
    for (int round = 0; round < 2000; ++round) {
        const std::string value =
            randomText(rng, std::uniform_int_distribution<std::size_t>(0, 40)(rng),
                       "ab \t\n\v\f\r\x08\x0e\x1f!\x89\xa0\xff");
        std::string expected;
        for (char c : value)
            expected += white(c) ? ' ' : c;
        // The name does not appear in the record, and a single value has no separator or line end,
        // so the output is the value alone.
        ASSERT_EQ(visible(written(record, "n", value, formatSettings)), visible(expected))
            << visible(value);
    }
}

} // namespace
