// The writer of the riders' animation scripts in the generator.
#include "animationData.h"
#include "writer.h"

namespace mkdata {
namespace {

const MkdataWriter kAnimationsWriter("animations", WriteAnimations);

} // namespace
} // namespace mkdata
