#include "platform/pending/renderPending.h"

[[gnu::weak]] void Open3DLibrary() {}
[[gnu::weak]] int Has3DAccelerator() { return 0; }
