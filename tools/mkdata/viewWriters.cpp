// The writers of the 3D view's data in the generator.
#include "viewData.h"
#include "writer.h"

namespace mkdata {
namespace {

const MkdataWriter kModelsWriter("models", WriteModels);
const MkdataWriter kTexturesWriter("textures", WriteTextures);
const MkdataWriter kSkiesWriter("skies", WriteSkies);

} // namespace
} // namespace mkdata
