// The front end's pictures: where its files live by directory kind, and full-screen pictures
// (only the lookup exists yet; it is declared in platform/frontServices.h, ShowPicture in
// match/frontServices.h).
#pragma once

#include "match/frontServices.h"
#include "platform/frontServices.h"
