#include "front/screens/roundSummaryScreen.h"
