#include "front/screens/gameOverScreen.h"
