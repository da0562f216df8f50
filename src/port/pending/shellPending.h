// The window services this placeholder stood for are in the win32 stand-in now.
#pragma once

#include "port/win32/sdlWindow.h"
