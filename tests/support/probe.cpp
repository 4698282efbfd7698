// The pixel a world point falls on through a camera's matrices, and a colour expected at a pixel.
#include "tests/support/probe.h"

#include <cmath>

glm::ivec2 View::pixel(glm::vec3 p) const
{
    glm::vec4 c = proj * camera * glm::vec4(p, 1.0f);
    glm::vec3 ndc = glm::vec3(c) / c.w;
    const float up = rows == Rows::FROM_TOP ? 1.0f - ndc.y : ndc.y + 1.0f;
    return glm::ivec2(static_cast<int>(std::floor((ndc.x + 1.0f) * 0.5f * static_cast<float>(width))),
                      static_cast<int>(std::floor(up * 0.5f * static_cast<float>(height))));
}

Probe at(const View& v, const std::string& what, glm::vec3 world, Rgb colour)
{
    return {what, v.pixel(world), colour, false};
}
