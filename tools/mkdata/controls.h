// The default control sets that mkdata writes, row by row, for the pictures that show them.
#pragma once

#include <cstdint>

namespace mkdata {

// The key code and key parameter of a row of a default set (the parameter names the key);
// false for a set or row out of range or a key the keyboard cannot give.
bool DefaultControlKey(int set, int row, uint16_t* key, uint32_t* param);

} // namespace mkdata
