#include "front/panels/messageList.h"

#include <algorithm>
#include <vector>

namespace {
MessageList gMessageListObject;
std::vector<Panel*> gListed;
} // namespace

MessageList* gMessageList = &gMessageListObject;

void MessageList::Add(Panel* panel) {
    if (panel && std::find(gListed.begin(), gListed.end(), panel) == gListed.end())
        gListed.push_back(panel);
}

void MessageList::Remove(Panel* panel) {
    auto found = std::find(gListed.begin(), gListed.end(), panel);
    if (found == gListed.end()) return;
    gListed.erase(found);
    delete panel;
}

void MessageList::Clear() {
    std::vector<Panel*> panels;
    panels.swap(gListed);
    for (Panel* panel : panels) delete panel;
}

int32_t MessageListCount() {
    return static_cast<int32_t>(gListed.size());
}

// The list draws nothing yet, so no message overlaps the view and nothing needs erasing.
int MessageList::SetViewRect(int32_t, int32_t, int32_t, int32_t) {
    return 0;
}

void MessageList::Draw(Pixmap*, int) {}

void MessageList::EraseOutsideView(Pixmap*, int) {}
