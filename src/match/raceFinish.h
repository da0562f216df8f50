// The race side of the match bookkeeping: the local player's lap and gate lines, the end of
// a racer's last lap, and the finisher records of network races and final scores.
#pragma once

#include <cstdint>

class Gate;
class Rider;

struct FinisherRecord {
    // Keeps a copy of the name.
    FinisherRecord(const char* name, int32_t teamId, int32_t riderType, int32_t result,
                   int32_t secondValue);
    ~FinisherRecord();
    FinisherRecord(const FinisherRecord&) = delete;
    FinisherRecord& operator=(const FinisherRecord&) = delete;

    char* name;
    int32_t riderType;
    int32_t result; // race time in ticks, or the score; -1 did not finish
    int32_t secondValue;
    int32_t teamId;
};

struct FinisherNode {
    FinisherNode* next = nullptr;
    FinisherNode* previous = nullptr;
    FinisherRecord* record = nullptr;
};

struct FinisherList {
    FinisherNode* head = nullptr;
    FinisherNode* tail = nullptr;

    // Takes the record.
    void Append(FinisherRecord* record);
    // Destroys every record.
    void Clear();
    int32_t Count() const;
};

extern FinisherList gFinishers;

inline constexpr int32_t kFinishBoxMs = 10000;

void CountGate(Rider* rider, Gate* gate);
void CountLap(Rider* rider);
void FinishRace(Rider* rider);
void ClearFinisherList();
