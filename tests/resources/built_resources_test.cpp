// The icon, the version block and the manifest as the built sorvane.exe
// carries them: read back from its resource section, not from the sources that
// made them. The icon must be the grid of the text source, pixel for pixel.
//
//   built_resources_tests SORVANE.EXE SORVANE_ICON.TXT
#include "version.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Both are filled by main from the command line before RUN_ALL_TESTS, so code that runs earlier,
// such as a static initializer, would see them empty.
std::string programPath, iconSourcePath;

// Gathered by the enumeration callbacks below. The two lists are not parallel: one name held in
// two languages adds one entry to names and two to languages.
struct Found {
    std::vector<std::string> names; // "#n" for a number
    std::vector<WORD> languages;
};

std::string nameOf(LPCSTR name) {
    // A resource name is either a string pointer or a number packed into the pointer's low 16
    // bits, so the number must be ruled out before the pointer is read as text. Resource 1 becomes
    // "#1".
    return IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : name;
}

// The last link of the callback chain. The LONG_PTR is the address of the caller's Found, handed
// on unchanged from link to link; returning TRUE keeps the enumeration going.
BOOL CALLBACK addLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR found) {
    reinterpret_cast<Found*>(found)->languages.push_back(language);
    return TRUE;
}

// Runs once for each name of a type and starts the enumeration of that name's languages into the
// same Found. BuiltResources::all enters the chain here, for one type.
BOOL CALLBACK addName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR found) {
    reinterpret_cast<Found*>(found)->names.push_back(nameOf(name));
    EnumResourceLanguagesA(module, type, name, addLanguage, found);
    return TRUE;
}

// The outermost link, used when every type is to be walked: type, then name, then language.
BOOL CALLBACK addType(HMODULE module, LPSTR type, LONG_PTR found) {
    EnumResourceNamesA(module, type, addName, found);
    return TRUE;
}

class BuiltResources : public ::testing::Test {
  protected:
    void SetUp() override {
        // Loaded as a data file, the program is only mapped: its entry point does not run and its
        // imports are not resolved, yet its resources can be read.
        module = LoadLibraryExA(programPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << "cannot load " << programPath;
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so module may still be
        // null here.
        if (module)
            FreeLibrary(module);
    }

    // The bytes of a resource in U.S. English, or nothing.
    std::string bytesOf(LPCSTR type, LPCSTR name) const {
        HRSRC found =
            FindResourceExA(module, type, name, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        if (!found)
            return {};
        const void* data = LockResource(LoadResource(module, found));
        // The bytes are copied, so the string stays valid after TearDown frees the module. A
        // missing resource and an empty one look the same to the caller, which is why the tests
        // assert the size before they read fields.
        return data ? std::string(static_cast<const char*>(data), SizeofResource(module, found))
                    : std::string();
    }

    Found all(LPCSTR type) const {
        Found found;
        // The address of a local is enough, as the enumeration is over before this call returns. A
        // type with no resources leaves both lists empty.
        EnumResourceNamesA(module, type, addName, reinterpret_cast<LONG_PTR>(&found));
        return found;
    }

    HMODULE module = nullptr;
};

// Reads a little-endian 16-bit number: the bytes E8 02 give 0x02E8, or 744. The casts keep bytes
// of 128 and above from being sign-extended, and at() throws on an offset past the end, which
// fails the test.
unsigned word(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes.at(at)) | static_cast<unsigned char>(bytes.at(at + 1))
                                                          << 8;
}

// The low word comes first, so the bytes 33 22 11 00 give 0x00112233.
std::uint32_t dword(const std::string& bytes, std::size_t at) {
    return word(bytes, at) | static_cast<std::uint32_t>(word(bytes, at + 2)) << 16;
}

TEST_F(BuiltResources, EveryResourceIsInUsEnglish) {
    Found found;
    EnumResourceTypesA(module, addType, reinterpret_cast<LONG_PTR>(&found));
    // Without this, a program in which no resource was found would pass, as the loop below would
    // have nothing to check.
    ASSERT_FALSE(found.languages.empty());
    // 1033 is 0x0409, the same language that bytesOf asks for.
    for (WORD language : found.languages)
        EXPECT_EQ(language, 1033);
}

// The grid of the text source: 32 rows of 32 palette indices, -1 transparent,
// and the palette as 0xRRGGBB.
struct IconSource {
    std::vector<std::vector<int>> pixels;
    // Always 16 entries, as many as one hexadecimal digit can index; an entry that the source does
    // not give stays 0.
    std::vector<std::uint32_t> palette = std::vector<std::uint32_t>(16);
};

// A small state machine: part remembers the last heading seen, and lines before the first heading
// are ignored. A file that cannot be opened gives no rows, which the caller's check for 32 rows
// catches.
IconSource readSource(const std::string& path) {
    IconSource source;
    std::ifstream in(path);
    std::string line, part;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Skipping lines that start with # cannot lose a pixel row, since rows are made of dots
        // and hexadecimal digits.
        if (line.empty() || line[0] == '#')
            continue;
        if (line == "palette" || line == "pixels") {
            part = line;
        } else if (part == "palette") {
            // One hexadecimal digit, one separator, six digits: "a ff8000" sets entry 10 to
            // 0xFF8000. Anything that is not a number makes stoi or stoul throw.
            source.palette.at(std::stoi(line.substr(0, 1), nullptr, 16)) =
                static_cast<std::uint32_t>(std::stoul(line.substr(2, 6), nullptr, 16));
        } else if (part == "pixels") {
            std::vector<int> row;
            for (char c : line)
                row.push_back(c == '.' ? -1 : std::stoi(std::string(1, c), nullptr, 16));
            source.pixels.push_back(row);
        }
    }
    return source;
}

TEST_F(BuiltResources, OneIconGroupOfOne32By32ImageIn16ColoursAsTheTextSourceDrawsIt) {
    const Found groups = all(RT_GROUP_ICON);
    ASSERT_EQ(groups.names, std::vector<std::string>{"SORVANEBIG"}) << "the only icon group";
    EXPECT_EQ(all(RT_ICON).names.size(), 1u) << "one icon image in the program";

    const std::string group = bytesOf(RT_GROUP_ICON, "SORVANEBIG");
    // In a program an entry is 14 bytes, not the 16 of an .ico file, because it ends in a 2-byte
    // resource number instead of a 4-byte file offset.
    ASSERT_EQ(group.size(), 6u + 14u) << "a header and one entry";
    EXPECT_EQ(word(group, 0), 0u);
    EXPECT_EQ(word(group, 2), 1u) << "an icon, not a cursor";
    EXPECT_EQ(word(group, 4), 1u) << "one image";
    EXPECT_EQ(static_cast<unsigned char>(group[6]), 32) << "width";
    EXPECT_EQ(static_cast<unsigned char>(group[7]), 32) << "height";
    EXPECT_EQ(static_cast<unsigned char>(group[8]), 16) << "colours";
    EXPECT_EQ(static_cast<unsigned char>(group[9]), 0);
    EXPECT_EQ(word(group, 10), 1u) << "planes";
    EXPECT_EQ(word(group, 12), 4u) << "bits a pixel";
    EXPECT_EQ(dword(group, 14), 744u) << "bytes of the image";

    // Offset 18 is that number, the last field of the entry: 6 bytes of header and 12 of entry
    // come before it.
    const std::string image = bytesOf(RT_ICON, MAKEINTRESOURCEA(word(group, 18)));
    // 744 = 40 for the header + 64 for the palette + 32 rows of 16 bytes of colour + 32 rows of 4
    // bytes of mask. The offsets computed below rely on this size.
    ASSERT_EQ(image.size(), 744u);
    EXPECT_EQ(dword(image, 0), 40u) << "BITMAPINFOHEADER";
    EXPECT_EQ(dword(image, 4), 32u);
    EXPECT_EQ(dword(image, 8), 64u) << "the colour rows and the mask rows";
    EXPECT_EQ(word(image, 12), 1u);
    EXPECT_EQ(word(image, 14), 4u);
    EXPECT_EQ(dword(image, 16), 0u) << "BI_RGB";

    const IconSource source = readSource(iconSourcePath);
    ASSERT_EQ(source.pixels.size(), 32u) << iconSourcePath;
    // Read as a little-endian number, an RGBQUAD has the form 0x00RRGGBB of the source palette, so
    // one comparison also checks that the fourth byte is 0.
    for (int at = 0; at < 16; ++at) // RGBQUAD: the bytes blue, green, red, 0
        EXPECT_EQ(dword(image, 40 + 4 * at), source.palette[at]) << "palette entry " << at;
    // The colours start at 104 and the mask at 616.
    const std::size_t colours = 40 + 64, mask = colours + 512;
    int differing = 0;
    for (int y = 0; y < 32; ++y) {
        ASSERT_EQ(source.pixels[y].size(), 32u) << "row " << y;
        const int row = 31 - y; // bottom row first
        for (int x = 0; x < 32; ++x) {
            // Two pixels share a byte, the left one in the high half. For y = 0 and x = 5, row is
            // 31, the byte is 104 + 496 + 2 = 602, and the index is its low half.
            const int pair = static_cast<unsigned char>(image[colours + row * 16 + x / 2]);
            const int index = x % 2 == 0 ? pair >> 4 : pair & 0xF;
            // One bit a pixel, the leftmost in the highest bit; a set bit means transparent. For y
            // = 0 and x = 5 it is bit 2 of byte 616 + 124 = 740.
            const bool clear =
                (static_cast<unsigned char>(image[mask + row * 4 + x / 8]) >> (7 - x % 8)) & 1;
            const int expected = source.pixels[y][x];
            // A transparent pixel must also have index 0: Windows combines the colour with the
            // background by XOR there, so another index could tint what should show through.
            // Differences are counted so that a wrong icon gives one message, not up to 1024.
            if (clear != (expected < 0) || (expected >= 0 && index != expected) ||
                (expected < 0 && index != 0))
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0) << "pixels that differ from the text source";
}

// A node of the version block: its key, its value's bytes and its children.
struct VersionNode {
    std::string key; // as single-byte text: every key is ASCII
    unsigned type = 0;
    std::string value;
    std::vector<VersionNode> children;
};

// Rounds up to a multiple of four: 38 becomes 40, and 40 stays 40.
std::size_t aligned(std::size_t at) {
    return (at + 3) & ~std::size_t(3);
}

// Parses the node at offset at, and its children by recursion. It takes the whole block rather
// than a slice, because the padding is counted from the start of the block. For the root, 6 bytes
// of header, 30 of key and 2 of terminator end at 38, so the value starts at 40; its 52 bytes end
// at 92, where the first child starts.
VersionNode parseNode(const std::string& bytes, std::size_t at) {
    VersionNode node;
    const std::size_t length = word(bytes, at);
    const std::size_t valueLength = word(bytes, at + 2);
    node.type = word(bytes, at + 4);
    std::size_t p = at + 6;
    for (unsigned c; (c = word(bytes, p)) != 0; p += 2)
        node.key += static_cast<char>(c);
    // The loop stops on the key's terminator, so its two bytes are stepped over before aligning.
    p = aligned(p + 2);
    // A text value counts WCHARs, its terminator included; a binary one bytes.
    const std::size_t valueBytes = node.type == 1 ? valueLength * 2 : valueLength;
    node.value = bytes.substr(p, valueBytes);
    p = aligned(p + valueBytes);
    // Stops when no room is left for a child's 6-byte header. A length of zero must also end the
    // loop, since p would not move on past such a child.
    while (p + 6 <= at + length && word(bytes, p) != 0) {
        node.children.push_back(parseNode(bytes, p));
        // A child's length leaves out the padding after it, so the sum is aligned to reach the
        // next one.
        p = aligned(p + word(bytes, p));
    }
    return node;
}

// A text value in code page 1252, as the single-byte interfaces give it.
std::string textOf(const VersionNode& node) {
    std::wstring wide;
    for (std::size_t at = 0; at + 1 < node.value.size(); at += 2)
        wide += static_cast<wchar_t>(word(node.value, at));
    // Terminators are dropped, so a value compares equal to its plain text whether or not one was
    // stored.
    while (!wide.empty() && wide.back() == L'\0')
        wide.pop_back();
    // WideCharToMultiByte treats a length of zero as an error, so an empty value returns early.
    if (wide.empty())
        return {};
    std::string text(wide.size() * 2, '\0');
    const int length =
        WideCharToMultiByte(1252, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                            static_cast<int>(text.size()), nullptr, nullptr);
    text.resize(length > 0 ? length : 0);
    return text;
}

TEST_F(BuiltResources, TheVersionBlockHoldsEveryFieldAsTabled) {
    const std::string bytes = bytesOf(RT_VERSION, MAKEINTRESOURCEA(1));
    // 92 bytes are the root's header, key and fixed part alone. Checking first also keeps
    // parseNode from throwing on an empty string.
    ASSERT_GT(bytes.size(), 92u) << "no version block";
    const VersionNode root = parseNode(bytes, 0);
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    ASSERT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    // Copied rather than cast, as the string's bytes need not be aligned for the structure.
    std::memcpy(&fixed, root.value.data(), sizeof fixed);
    const WORD fileVersion[] = {SORVANE_FILE_VERSION};
    // MAKELONG takes the low word first, so 1 and 65 give 0x00010041. The literals below pin the
    // numbers, so a change in version.h alone fails here.
    const DWORD high = MAKELONG(fileVersion[1], fileVersion[0]),
                low = MAKELONG(fileVersion[3], fileVersion[2]);
    EXPECT_EQ(high, MAKELONG(65, 1)) << "1.65";
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, high);
    EXPECT_EQ(fixed.dwFileVersionLS, low);
    EXPECT_EQ(fixed.dwProductVersionMS, high);
    EXPECT_EQ(fixed.dwProductVersionLS, low);
    EXPECT_EQ(fixed.dwFileFlags, 0u);
    EXPECT_EQ(fixed.dwFileOS, DWORD(VOS__WINDOWS32));
    EXPECT_EQ(fixed.dwFileType, DWORD(VFT_APP));
    EXPECT_EQ(fixed.dwFileSubtype, 0u);
    EXPECT_EQ(fixed.dwFileDateMS | fixed.dwFileDateLS, 0u);

    ASSERT_EQ(root.children.size(), 2u);
    const VersionNode& strings = root.children[0];
    EXPECT_EQ(strings.key, "StringFileInfo");
    ASSERT_EQ(strings.children.size(), 1u) << "one string table";
    const VersionNode& table = strings.children[0];
    // The key is the language and the code page in hexadecimal: 0409, and 04e4 for 1252. It must
    // agree with the Translation value checked further down.
    EXPECT_EQ(table.key, "040904e4");
    struct Pair {
        const char* key;
        std::string value;
    };
    const std::string version = "v" SORVANE_VERSION;
    // The version shown as text is separate from the numeric 1.65 above, and each is pinned on its
    // own.
    EXPECT_EQ(version, "v1.71");
    const Pair pairs[] = {
        {"CompanyName", ""},
        {"FileDescription", "Sorvane for Microsoft\xAE Windows(tm)"},
        {"FileVersion", version},
        {"InternalName", ""},
        {"LegalCopyright", "Copyright (c) 2026 the Sorvane authors."},
        {"LegalTrademarks", "Microsoft\xAE is a registered trademark of Microsoft Corporation. "
                            "Windows(tm) is a trademark of Microsoft Corporation"},
        {"OriginalFilename", ""},
        {"ProductName", "Sorvane"},
        {"ProductVersion", version},
    };
    ASSERT_EQ(table.children.size(), std::size(pairs));
    // Compared by position, so the order of the strings is checked along with their keys and
    // values.
    for (std::size_t at = 0; at < std::size(pairs); ++at) {
        EXPECT_EQ(table.children[at].key, pairs[at].key);
        EXPECT_EQ(textOf(table.children[at]), pairs[at].value) << pairs[at].key;
    }

    const VersionNode& variables = root.children[1];
    EXPECT_EQ(variables.key, "VarFileInfo");
    ASSERT_EQ(variables.children.size(), 1u);
    EXPECT_EQ(variables.children[0].key, "Translation");
    EXPECT_EQ(variables.children[0].value, std::string("\x09\x04\xE4\x04", 4))
        << "U.S. English, code page 1252";

    // What Windows shows in the file's properties comes through these calls.
    const DWORD size = GetFileVersionInfoSizeA(programPath.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(programPath.c_str(), 0, size, block.data()));
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904e4\\ProductVersion", &value,
                               &length));
    EXPECT_STREQ(static_cast<const char*>(value), version.c_str());
}

// The tags named name in an XML text, each as the text between "<name" and
// its ">": enough for a manifest, which has no comments inside a tag.
std::vector<std::string> tagsOf(const std::string& xml, const std::string& name) {
    std::vector<std::string> tags;
    for (std::size_t at = 0; (at = xml.find("<" + name, at)) != std::string::npos;) {
        at += name.size() + 1;
        // The character after the name tells a whole name from a longer one: a search for
        // "dpiAware" also hits "<dpiAwareness", where next is 'n', and that tag is left out.
        const char next = at < xml.size() ? xml[at] : '>';
        const std::size_t end = xml.find('>', at);
        if (end == std::string::npos)
            break;
        if (next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '/' ||
            next == '>')
            tags.push_back(xml.substr(at, end - at));
    }
    return tags;
}

// The value of attribute in a tag, or "(none)".
std::string attributeOf(const std::string& tag, const std::string& attribute) {
    for (std::size_t at = 0; (at = tag.find(attribute + "=\"", at)) != std::string::npos;
         at += attribute.size()) {
        // Only a match after white space is the attribute itself: asked for "level" in `
        // sublevel="a" level="b"`, the first hit is skipped and b is returned.
        if (at > 0 && tag[at - 1] != ' ' && tag[at - 1] != '\n' && tag[at - 1] != '\t')
            continue;
        const std::size_t start = at + attribute.size() + 2;
        return tag.substr(start, tag.find('"', start) - start);
    }
    return "(none)";
}

// The text between "<name ...>" and "</name>", the first such element's.
std::string elementText(const std::string& xml, const std::string& name) {
    const std::size_t open = xml.find("<" + name);
    const std::size_t start = open == std::string::npos ? open : xml.find('>', open);
    const std::size_t end = xml.find("</" + name + ">");
    // White space inside the element is kept, so a value that is compared whole, such as "true",
    // must stand directly between its tags.
    return start == std::string::npos || end == std::string::npos || end < start
               ? "(none)"
               : xml.substr(start + 1, end - start - 1);
}

TEST_F(BuiltResources, TheManifestAsksForTheInvokersRightsThemedControlsAndSystemDpiAwareness) {
    EXPECT_EQ(all(RT_MANIFEST).names, std::vector<std::string>{"#1"})
        << "one manifest, the one Windows reads when the process starts";
    const std::string xml = bytesOf(RT_MANIFEST, MAKEINTRESOURCEA(1));
    ASSERT_FALSE(xml.empty()) << "no manifest";
    // rfind from position 0 can only match at the very start, so even a byte-order mark before the
    // declaration fails.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0), 0u);

    // The security part in the namespace that Windows XP reads too.
    const std::vector<std::string> trust = tagsOf(xml, "trustInfo");
    ASSERT_EQ(trust.size(), 1u);
    EXPECT_EQ(attributeOf(trust[0], "xmlns"), "urn:schemas-microsoft-com:asm.v2");
    const std::vector<std::string> level = tagsOf(xml, "requestedExecutionLevel");
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(attributeOf(level[0], "level"), "asInvoker");
    EXPECT_EQ(attributeOf(level[0], "uiAccess"), "false");

    // Compared as sets: order and repeats do not matter, but a missing or additional identifier
    // fails, and so does one in capitals.
    const std::set<std::string> expected = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}", // Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // 10 and 11
    };
    std::set<std::string> supported;
    for (const std::string& tag : tagsOf(xml, "supportedOS"))
        supported.insert(attributeOf(tag, "Id"));
    EXPECT_EQ(supported, expected);
    const std::vector<std::string> compatibility = tagsOf(xml, "compatibility");
    ASSERT_EQ(compatibility.size(), 1u);
    EXPECT_EQ(attributeOf(compatibility[0], "xmlns"), "urn:schemas-microsoft-com:compatibility.v1");

    const std::vector<std::string> dpi = tagsOf(xml, "dpiAware");
    ASSERT_EQ(dpi.size(), 1u);
    EXPECT_EQ(attributeOf(dpi[0], "xmlns"),
              "http://schemas.microsoft.com/SMI/2005/WindowsSettings");
    EXPECT_EQ(elementText(xml, "dpiAware"), "true");

    // The dependency: the program's own identity comes first, then the
    // library's, inside the dependency.
    const std::vector<std::string> identities = tagsOf(xml, "assemblyIdentity");
    ASSERT_EQ(identities.size(), 2u);
    EXPECT_EQ(attributeOf(identities[0], "type"), "win32");
    EXPECT_EQ(attributeOf(identities[0], "processorArchitecture"), "x86");
    const std::string& controls = identities[1];
    EXPECT_EQ(attributeOf(controls, "type"), "win32");
    EXPECT_EQ(attributeOf(controls, "name"), "Microsoft.Windows.Common-Controls");
    EXPECT_EQ(attributeOf(controls, "version"), "6.0.0.0");
    EXPECT_EQ(attributeOf(controls, "processorArchitecture"), "x86");
    EXPECT_EQ(attributeOf(controls, "publicKeyToken"), "6595b64144ccf1df");
    EXPECT_EQ(attributeOf(controls, "language"), "*");
    // The identities above were found anywhere in the text; this shows that the library's is
    // inside the dependency.
    EXPECT_NE(elementText(xml, "dependentAssembly").find("Microsoft.Windows.Common-Controls"),
              std::string::npos);
}

// The platform reads the manifest as Windows does when the program starts, and
// the dependency names a library that it has: in the program's activation
// context comctl32.dll is the one of the side-by-side assembly of version 6.
TEST_F(BuiltResources, TheManifestMakesAnActivationContextWithCommonControls6) {
    ACTCTXA context{};
    context.cbSize = sizeof context;
    // Without this flag lpResourceName would be ignored.
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = programPath.c_str();
    context.lpResourceName = MAKEINTRESOURCEA(1);
    HANDLE handle = CreateActCtxA(&context);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << "the manifest is refused, error " << GetLastError();
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(handle, &cookie));
    // The bare name is resolved through the active context, so the library must be loaded between
    // activation and deactivation. The context is undone before the next assertion, which would
    // leave the function on failure.
    HMODULE controls = LoadLibraryA("comctl32.dll");
    DeactivateActCtx(0, cookie);
    ReleaseActCtx(handle);
    ASSERT_NE(controls, nullptr);
    char path[MAX_PATH] = "";
    GetModuleFileNameA(controls, path, sizeof path);
    FreeLibrary(controls);
    std::string folder = path;
    // File names may differ in case between systems, so the path is compared in lower case, and
    // only up to "6.0.", as the build number varies.
    for (char& c : folder)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(folder.find("\\winsxs\\x86_microsoft.windows.common-controls_6595b64144ccf1df_6.0."),
              std::string::npos)
        << path;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already taken its own flags out of argv, so what is left must be the
    // program's name and the two paths.
    if (argc != 3) {
        std::fprintf(stderr, "usage: built_resources_tests SORVANE.EXE SORVANE_ICON.TXT\n");
        return 2;
    }
    programPath = argv[1];
    iconSourcePath = argv[2];
    return RUN_ALL_TESTS();
}
