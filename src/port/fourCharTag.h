// Four-character tags: four characters of a literal as one 32-bit value. The text is a literal
// of exactly four characters: one of another length is an array of another size and does not
// compile. The port layer and the game share these (outside namespace port, so that the game's
// tags and the port's are one function, not namesakes).
#pragma once

#include "port/byteOrder.h"

#include <cstdint>
#include <string>

// The first character in the highest byte: the type tags of game objects, the record tags of
// level files and the chunk ids of model chunk files.
constexpr std::uint32_t FourCharTag(const char (&text)[5]) {
    return (std::uint32_t(std::uint8_t(text[0])) << 24) |
           (std::uint32_t(std::uint8_t(text[1])) << 16) |
           (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}
static_assert(FourCharTag("rock") == 0x726F636Bu && FourCharTag("box ") == 0x626F7820u);

// The four characters as they stand in a file, read as a little-endian word: the first
// character in the lowest byte (wave-file chunk ids, the magic of model chunk files).
constexpr std::uint32_t FourCharTagLe(const char (&text)[5]) {
    const std::uint8_t bytes[4] = {std::uint8_t(text[0]), std::uint8_t(text[1]),
                                   std::uint8_t(text[2]), std::uint8_t(text[3])};
    return port::ReadLe32(bytes);
}
static_assert(FourCharTagLe("RIFF") == 0x46464952u);

// The four characters of a FourCharTag, for messages; one outside printable ASCII shows as '?'.
std::string FourCharTagText(std::uint32_t tag);
