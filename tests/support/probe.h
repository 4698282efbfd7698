// The pixel a world point falls on through a camera's matrices, and a colour expected at a pixel.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "tests/support/colours.h"

// Which way a picture's rows run: a screenshot's from the top, a frame read back from OpenGL's from
// the bottom.
enum class Rows { FROM_TOP, FROM_BOTTOM };

// A camera for a picture of width x height: a world point to its pixel.
struct View {
    glm::mat4 proj, camera;
    int width = 640, height = 480;
    Rows rows = Rows::FROM_TOP;
    glm::ivec2 pixel(glm::vec3 p) const;
};

// One probe: the colour expected (or, with is_not, not expected) at a pixel.
struct Probe {
    std::string what;
    glm::ivec2 pixel;
    Rgb colour;
    bool is_not = false;
};

// The probe for the colour expected where the view shows the world point.
Probe at(const View& v, const std::string& what, glm::vec3 world, Rgb colour);
