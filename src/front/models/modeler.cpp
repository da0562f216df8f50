#include "front/models/modeler.h"

// No model textures are loaded yet, so there is nothing to advance.
void AnimateModelTextures() {}
