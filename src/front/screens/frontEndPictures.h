// The front end's pictures: where its files live by directory kind (only the lookup exists
// yet; it is declared in platform/frontServices.h).
#pragma once

#include "platform/frontServices.h"
