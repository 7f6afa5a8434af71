#pragma once

// White space is exactly the bytes 9 to 13 and 32; no byte of 128 or above is.
inline bool isWhiteSpace(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return (byte >= 9 && byte <= 13) || byte == 32;
}
