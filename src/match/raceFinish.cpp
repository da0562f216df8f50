#include "match/raceFinish.h"

#include <cstring>

FinisherList gFinishers;

FinisherRecord::FinisherRecord(const char* name_, int32_t teamId_, int32_t riderType_,
                               int32_t result_, int32_t secondValue_)
    : name(nullptr), riderType(riderType_), result(result_), secondValue(secondValue_),
      teamId(teamId_) {
    const char* text = name_ ? name_ : "";
    size_t length = std::strlen(text);
    name = new char[length + 1];
    std::memcpy(name, text, length + 1);
}

FinisherRecord::~FinisherRecord() {
    delete[] name;
}

void FinisherList::Append(FinisherRecord* record) {
    auto* node = new FinisherNode;
    node->record = record;
    node->previous = tail;
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
}

void FinisherList::Clear() {
    for (FinisherNode* node = head; node;) {
        FinisherNode* next = node->next;
        delete node->record;
        delete node;
        node = next;
    }
    head = tail = nullptr;
}

int32_t FinisherList::Count() const {
    int32_t n = 0;
    for (FinisherNode* node = head; node; node = node->next) ++n;
    return n;
}

void CountGate(Rider*, Gate*) {}
void CountLap(Rider*) {}
void FinishRace(Rider*) {}
void ClearFinisherList() {
    gFinishers.Clear();
}
