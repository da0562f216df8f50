/*
 * Gives each world test fresh phase lists and an empty kill queue, and implements the probe object
 * that logs its calls.
 */
#include "world/worldFixture.h"

#include "port/win32/messageBox.h"

void WorldTest::SetUp() {
    DestroyPhaseLists();
    CreatePhaseLists();
    PurgeKilledObjects();
    port::win32::ResetShownBoxes();
}

void WorldTest::TearDown() {
    // Killed objects are purged while the phase lists still exist.
    PurgeKilledObjects();
    DestroyPhaseLists();
}

ProbeObject::~ProbeObject() {
    if (deleted) *deleted = true;
    if (killOnDelete) killOnDelete->Kill();
}

int ProbeObject::Count(const std::string& name) const {
    int n = 0;
    for (const std::string& call : calls) n += call == name;
    return n;
}

void ProbeObject::Note(const char* name) {
    calls.push_back(name);
    // A log shared by several probes shows the order of calls between them.
    if (log) log->push_back(name);
}

int CountEntries(const IntrusiveList<ColliderEntry>& list, const GameObject* owner) {
    int n = 0;
    for (const ColliderEntry* e = list.head; e; e = e->next) n += e->owner == owner ? 1 : 0;
    return n;
}
