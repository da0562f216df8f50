// Four-character tags: the type tags of game objects and the record tags of level files
// (FourCharTag, from port/fourCharTag.h), and their text for messages.
#pragma once

#include "port/fourCharTag.h"

#include <cstdint>
#include <string>

// The four characters of a tag, for messages; one outside printable ASCII shows as '?'.
std::string FourCharTagText(uint32_t tag);
