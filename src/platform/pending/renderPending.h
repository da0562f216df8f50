// Stand-ins for the 3D-library session until it is on main (same signatures): the library
// reports no 3D accelerator.
#pragma once

#include <cstdint>

void Open3DLibrary();
int Has3DAccelerator();

namespace port::rwl {
int RwlDeviceControl(int32_t code, int32_t value, void* data, int32_t size);
}
