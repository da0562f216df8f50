#include "front/panels/hudPanel.h"

#include "front/screens/frontEndPictures.h"
#include "platform/core/notBuilt.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"

namespace {
Hud gHudObject;
} // namespace

Hud* gHud = &gHudObject;

// The gauges, radar and clock come with the HUD's Part; the picture is what the view needs.
int Hud::Load() {
    if (background) return 1;
    if (!gDisplay) return 0;
    Pixmap* picture = gDisplay->LoadPixmap(GetFrontEndFilePath(3, "hud12"), 0, 0);
    if (!picture || !picture->valid) {
        delete picture;
        return 0;
    }
    background = picture;
    width = picture->width;
    height = picture->height;
    return 1;
}

void Hud::Unload() {
    delete background;
    background = nullptr;
    width = height = 0;
}

void Hud::DrawAll(Pixmap* target) {
    if (!target || !background || !gDisplay) return;
    x = 0;
    y = gDisplay->height - height;
    background->CopyTo(target, x, y, 0, 0, width, height);
}

int Hud::Refresh(Pixmap* target, int) {
    if (!background) return 0;
    static bool reported = false;
    ReportNotBuiltOnce(reported, "HudPanel::Refresh");
    (void)target;
    return 1;
}
