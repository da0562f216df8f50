// The world's tests make their objects' models with the real model manager.
#include "support/modelEnvironment.h"

namespace {
const bool kRegistered = testsupport::RegisterModelEnvironment();
} // namespace
