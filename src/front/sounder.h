// The game sound catalogue: every sound of the game by its index.
#pragma once

class GameObject;

// Places the 3D sound listener at the object (when one is given) and commits the voices
// for this frame.
void UpdateSoundListener(GameObject* object);
