// The bar that blinks under the character at a name entry's cursor.
#pragma once

#include "front/panels/panel.h"

#include <cstdint>

class TextCaret : public Panel {
public:
    TextCaret();
    // Toggles the bar each time its phase runs out; 1 then (its picture changed).
    int Update(int32_t elapsedMs, int32_t* changed) override;
    void ShowOn();
    void ShowOff();
    // A new bar raster of width x height (when both are non-zero), shown on.
    void Rebuild();

    int32_t width = 0;
    int32_t height = 3;
    uint8_t red = 224;
    uint8_t green = 224;
    uint8_t blue = 224;
    int32_t onTime = 500;
    int32_t offTime = 500;
    int32_t on = 0;
    int32_t keyed = 0;
};
