// Makes sorvane.ico from its text source: a 16-entry palette and a 32 x 32 grid
// of palette indices ("." for transparent). Built and run on the build machine
// with its own compiler, also in the Windows cross build.
//
//   make_icon SOURCE.txt OUTPUT.ico
//
// The image is the one a 16-colour icon has always had: a BITMAPINFOHEADER of
// double height, the palette, 4-bit colour rows bottom-up, then the 1-bit mask.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int side = 32;
constexpr int colours = 16;
constexpr std::uint32_t headerSize = 40;
constexpr std::uint32_t colourBytes = side * side / 2; // 4 bits a pixel
constexpr std::uint32_t maskBytes = side * side / 8;   // rows of 32 bits, already aligned
constexpr std::uint32_t imageSize = headerSize + colours * 4 + colourBytes + maskBytes; // 744

struct Icon {
    std::uint32_t palette[colours] = {}; // 0xRRGGBB
    bool paletteSet[colours] = {};
    std::vector<std::string> rows;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool fail(const std::string& source, int line, const std::string& why) {
    std::cerr << source << ":" << line << ": " << why << "\n";
    return false;
}

bool readIcon(const std::string& source, Icon& icon) {
    std::ifstream in(source);
    if (!in)
        return fail(source, 0, "cannot be read");
    enum { before, palette, pixels } part = before;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        if (text == "palette") {
            part = palette;
        } else if (text == "pixels") {
            part = pixels;
        } else if (part == palette) {
            std::istringstream words(text);
            std::string index, rgb;
            words >> index >> rgb;
            const int at = index.size() == 1 ? hexDigit(index[0]) : -1;
            if (at < 0 || rgb.size() != 6)
                return fail(source, line, "a palette line is an index 0-F and six hex digits");
            std::uint32_t value = 0;
            for (char c : rgb) {
                if (hexDigit(c) < 0)
                    return fail(source, line, "not a hexadecimal colour: " + rgb);
                value = value << 4 | static_cast<std::uint32_t>(hexDigit(c));
            }
            icon.palette[at] = value;
            icon.paletteSet[at] = true;
        } else if (part == pixels) {
            if (text.size() != side)
                return fail(source, line, "a row has 32 pixels");
            for (char c : text)
                if (c != '.' && hexDigit(c) < 0)
                    return fail(source, line, std::string("not a palette index: ") + c);
            icon.rows.push_back(text);
        } else {
            return fail(source, line, "text before the palette");
        }
    }
    for (int at = 0; at < colours; ++at)
        if (!icon.paletteSet[at])
            return fail(source, 0, "the palette lacks index " + std::to_string(at));
    if (icon.rows.size() != side)
        return fail(source, 0, "the grid has 32 rows, not " + std::to_string(icon.rows.size()));
    return true;
}

void put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

std::string iconFile(const Icon& icon) {
    std::string out;
    // ICONDIR, then its one ICONDIRENTRY.
    put16(out, 0);
    put16(out, 1); // an icon
    put16(out, 1); // one image
    out += static_cast<char>(side);
    out += static_cast<char>(side);
    out += static_cast<char>(colours);
    out += '\0';
    put16(out, 1); // planes
    put16(out, 4); // bits a pixel
    put32(out, imageSize);
    put32(out, 6 + 16); // where the image starts
    // BITMAPINFOHEADER: the height counts the colour rows and the mask rows.
    put32(out, headerSize);
    put32(out, side);
    put32(out, 2 * side);
    put16(out, 1);
    put16(out, 4);
    put32(out, 0); // BI_RGB
    put32(out, colourBytes + maskBytes);
    for (int unused = 0; unused < 4; ++unused)
        put32(out, 0);
    for (std::uint32_t rgb : icon.palette) { // RGBQUAD: blue, green, red, 0
        out += static_cast<char>(rgb & 0xFF);
        out += static_cast<char>(rgb >> 8 & 0xFF);
        out += static_cast<char>(rgb >> 16 & 0xFF);
        out += '\0';
    }
    // Bottom row first; the left pixel of a byte in its high half.
    for (int y = side - 1; y >= 0; --y)
        for (int x = 0; x < side; x += 2) {
            auto index = [&](int at) {
                const char c = icon.rows[y][at];
                return c == '.' ? 0 : hexDigit(c);
            };
            out += static_cast<char>(index(x) << 4 | index(x + 1));
        }
    // The mask: a set bit lets the screen show through.
    for (int y = side - 1; y >= 0; --y)
        for (int x = 0; x < side; x += 8) {
            unsigned bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                bits = bits << 1 | (icon.rows[y][x + bit] == '.' ? 1u : 0u);
            out += static_cast<char>(bits);
        }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_icon SOURCE.txt OUTPUT.ico\n";
        return 2;
    }
    Icon icon;
    if (!readIcon(argv[1], icon))
        return 1;
    const std::string bytes = iconFile(icon);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot be written\n";
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
