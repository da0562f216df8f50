// The camera controller that follows a game object (only following a target exists yet).
#pragma once

#include "platform/core/listNode.h"

#include <cstdint>

class GameObject;

class ChaseCamera : public ListNode {
public:
    ChaseCamera();
    ~ChaseCamera() override;
    // One step of the camera for the tick's control word.
    virtual void Update(uint32_t controlWord);
    // Hands the camera's position and look-at point to its 3D camera.
    virtual void SetupView();
    // Follows the object from now on.
    virtual void SetTarget(GameObject* object);

    GameObject* target = nullptr;
    float followDistance = 15.0f;
    int32_t zoomPreset = 1;
    uint32_t lastControlWord = 0;

    ChaseCamera(const ChaseCamera&) = delete;
    ChaseCamera& operator=(const ChaseCamera&) = delete;
};

extern ChaseCamera* gChaseCamera;
extern ChaseCamera* gSecondChaseCamera;
