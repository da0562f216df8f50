// The display realism presets: each of the ten presets sets the detail settings together.
#pragma once

#include "platform/matchServices.h"
#include "world/matchServices.h"
