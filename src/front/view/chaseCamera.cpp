#include "front/view/chaseCamera.h"

ChaseCamera* gChaseCamera = nullptr;
ChaseCamera* gSecondChaseCamera = nullptr;

ChaseCamera::ChaseCamera() = default;

ChaseCamera::~ChaseCamera() = default;

// Steering and the replay keys come with the view; the word is kept for press detection.
void ChaseCamera::Update(uint32_t controlWord) {
    lastControlWord = controlWord;
}

// No 3D camera is bound yet.
void ChaseCamera::SetupView() {}

void ChaseCamera::SetTarget(GameObject* object) {
    target = object;
}

void ChaseCamera::BindViewCamera(ViewCamera* bound) {
    view = bound;
}
