// The bomb dispenser (a stand-in until it is built: only its model preloading exists, and it
// loads nothing).
#pragma once

void PreloadDispenserModels();
