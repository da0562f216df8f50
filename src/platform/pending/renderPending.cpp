/*
 * Weak defaults that make CreateDisplay choose the paletted display.
 */
#include "platform/pending/renderPending.h"

[[gnu::weak]] void Open3DLibrary() {}
[[gnu::weak]] int Has3DAccelerator() { return 0; }

namespace port::rwl {
[[gnu::weak]] int RwlDeviceControl(int32_t, int32_t, void*, int32_t) { return 0; }
}
