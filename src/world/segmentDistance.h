// Squared distance of a ground point from a ground segment (goals and the computer riders
// steer around walls by it).
#pragma once

// The squared perpendicular distance of (px, py) from the segment (x0, y0)-(x1, y1) when
// the point lies beside it, otherwise the squared distance to the nearer end.
float DistanceSquaredToSegment2D(float x0, float y0, float x1, float y1, float px, float py);
