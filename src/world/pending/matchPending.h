// Stand-ins for match play until it lands: the game mode, the start flag, the riders and
// rocket cycles as far as the world core touches them.
#pragma once

#include "platform/core/intrusiveList.h"
#include "world/rigidBody.h"

#include <cstdint>

class Controller;
class ListNode;
class Rocket;
class Scene3D;

// 0 ball game, 1 racing, 2 war.
extern int32_t gGameMode;
// 1 once the start countdown is over.
extern int32_t gPlayStarted;

// The match's scene; null when none exists.
extern Scene3D* gScene;

// Ball game: makes balls when they are due (nothing yet).
void SpawnBalls();
// Plays queued announcements (no announcer yet).
void UpdateAnnouncer();

class Rider : public RigidBody {
public:
    Rider();
    ~Rider() override;
    // Stores the word; the mounted rocket gets it too.
    void SetControlWord(uint32_t word);
    // A mounted rider rides with its rocket.
    void CopyRocketState();

    Rocket* rocket = nullptr;
    Controller* controller = nullptr;
    int32_t state = 4;
    uint32_t controlWord = 0;
    uint32_t previousControlWord = 0;
};

class Cable : public GameObject {
public:
    Cable();
    ~Cable() override;
};

class Rocket : public RigidBody {
public:
    Rocket();
    ~Rocket() override;

    Rider* rider = nullptr;
    uint32_t controlWord = 0;
};

extern IntrusiveList<ListNode> gRiders;
extern IntrusiveList<ListNode> gRockets;
