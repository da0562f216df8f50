// Texts of the DirectDraw result codes, for the game's failure reports.
#pragma once

#include "port/ddraw/ddraw.h"

// The text of a result code; "Unknown Error" for a code without one.
const char* DirectDrawErrorText(port::ddraw::HRESULT code);
