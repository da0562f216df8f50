#include "world/bombDispenser.h"

void PreloadDispenserModels() {}
