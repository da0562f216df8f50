// Stand-in for the math library's 3D vector until it lands.
#pragma once

struct Vec3 {
    float x, y, z;
};
