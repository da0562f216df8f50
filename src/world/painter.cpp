#include "world/painter.h"

void PreloadSprayerModels() {}
