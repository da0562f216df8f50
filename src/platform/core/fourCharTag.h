// Four-character tags: the type tags of game objects and the record tags of level files.
#pragma once

#include <cstdint>
#include <string>

// Four characters as one 32-bit value, the first character in the highest byte. The text is
// a literal of exactly four characters: one of another length is an array of another size and
// does not compile. (Chunk ids of wave files are the other way round: RiffChunkId in
// port/winmm/riff.h.)
constexpr uint32_t FourCharTag(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}
static_assert(FourCharTag("rock") == 0x726F636Bu && FourCharTag("box ") == 0x626F7820u);

// The four characters of a tag, for messages; one outside printable ASCII shows as '?'.
std::string FourCharTagText(uint32_t tag);
