// The model manager (only the texture animation step exists yet).
#pragma once

// Advances the animated model textures by one step.
void AnimateModelTextures();
