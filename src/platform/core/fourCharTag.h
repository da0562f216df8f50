// Four-character tags: the type tags of game objects and the record tags of level files.
#pragma once

#include <cstdint>
#include <string>

// Four characters as one 32-bit value, the first character in the highest byte.
constexpr uint32_t FourCharTag(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// The four characters of a tag, for messages; one outside printable ASCII shows as '?'.
std::string FourCharTagText(uint32_t tag);
