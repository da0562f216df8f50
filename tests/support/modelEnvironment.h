// A model manager for a whole test program: the generated models and textures below the 3D
// library's search paths and a scene for model instances, so that game objects made in tests
// get their real models. A test program registers it with RegisterModelEnvironment.
#pragma once

namespace testsupport {

// Adds the environment to the program's tests (call from a static initializer).
bool RegisterModelEnvironment();

// The model instances on the draw lists now: what the model manager's shut-down check finds
// when nothing gives them back. A fixture compares it after a test with before.
int ListedModelCount();

} // namespace testsupport
