#include "front/screens/frontEndPictures.h"

#include "platform/core/devFile.h"
#include "platform/core/notBuilt.h"

#include <cstdio>

const char* GetFrontEndFilePath(int kind, const char* name) {
    static char path[kPathBufferSize];
    struct Directory {
        const char* subdir;
        const char* ext;
    };
    static const Directory kDirectories[] = {
        {"data\\select", "bmp"},
        {"data\\select\\buttons", "bmp"},
        {"data\\select\\movies", "rle"},
        {"data\\hud", "bmp"},
        {"data\\select\\control\\buttons", "bmp"},
        {"data\\select\\control", "bmp"},
    };
    if (name && kind >= 0 && kind < 6 &&
        DataFileExists(path, kDirectories[kind].subdir, name, kDirectories[kind].ext))
        return path;
    std::snprintf(path, sizeof path, "%s", name ? name : "");
    return path;
}

void ShowPicture(const char*) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "ShowPicture");
}
