// The program's two cameras for a window of a given size: where a world point lands in its picture.
#pragma once

#include <ostream>

#include <glm/glm.hpp>

#include "tests/support/probe.h"

namespace glm {
void PrintTo(const ivec2& v, std::ostream* os);
} // namespace glm

// The orbit view: the shorter side of the window spans 30 units, the longer one is widened to match.
View orbit_view(double azimuth, double elevation, int width = 640, int height = 480);

// The riding view from the cab of the train at train_z, in the 640x480 window.
View riding_view(float train_z);
