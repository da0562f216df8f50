// Four-character tags: the type tags of game objects and the record tags of level files.
#pragma once

#include "port/fourCharTag.h"

#include <cstdint>
#include <string>

// Four characters as one 32-bit value, the first character in the highest byte; a literal of
// another length does not compile (port/fourCharTag.h).
constexpr uint32_t FourCharTag(const char (&text)[5]) {
    return port::FourCharTag(text);
}

// The four characters of a tag, for messages; one outside printable ASCII shows as '?'.
std::string FourCharTagText(uint32_t tag);
