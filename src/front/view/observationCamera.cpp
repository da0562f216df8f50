#include "front/view/observationCamera.h"

ObservationCamera::ObservationCamera(ChaseCamera* chase) {
    if (chase) target = chase->target;
}
