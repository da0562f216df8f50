#include "world/arena.h"

Arena* gArena = nullptr;

Arena::Arena() {
    tag = MakeObjectTag("aren");
    if (!gArena) gArena = this;
}

Arena::~Arena() {
    if (gArena == this) gArena = nullptr;
}
