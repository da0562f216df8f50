// The game's menu commands and the pause state of a match (a stand-in until they are built:
// no command is the game's). Declared in platform/worldServices.h for the shell.
#pragma once

#include "platform/worldServices.h"
