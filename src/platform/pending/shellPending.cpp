#include "platform/pending/shellPending.h"

#include "platform/devFile.h"
#include "platform/stream.h"

uint16_t gOptionFlags = 40;
int32_t gNetTimeLimit = 8;
int32_t gNetLaps = 3;

FileStream* OpenLevelFile(const char* name) {
    std::FILE* file = OpenDataFile("levels", name, nullptr, "rb");
    return file ? new FileStream(file) : nullptr;
}

// No dialog is shown headless or otherwise yet: the choice is always cancelled.
FileStream* OpenLevelFileWithDialog() { return nullptr; }
