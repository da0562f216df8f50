#include "front/screens/fontRef.h"

#include "platform/core/notBuilt.h"

int32_t gFontCacheOn = 0;

FontRef::FontRef() = default;

int FontRef::Load(const char*, int32_t, int32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "FontRef::Load");
    font = nullptr;
    return 0;
}

void FontRef::Release() {
    font = nullptr;
}

void FlushFontCache() {}
