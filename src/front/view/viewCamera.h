// The view camera: the scene renderer of one game view, able to show its picture at any
// place and size. The class is declared in match/frontServices.h.
#pragma once

#include "front/view/sceneRenderer.h"
