// The program's two cameras for a window of a given size: where a world point lands in its picture.
#include "tests/e2e/cameras.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace glm {
// GoogleTest finds this by argument-dependent lookup, so it must be in glm, the namespace of
// ivec2.
void PrintTo(const ivec2& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ")";
}
} // namespace glm

// Elevation is measured down from +y: 0, 90 puts the eye level at (0, 0, 6), and 102 puts it below
// the ground plane.
View orbit_view(double azimuth, double elevation, int width, int height)
{
    const double k = 3.14159265358979323846 / 180.0, a = azimuth * k, e = elevation * k, r = 6.0;
    glm::vec3 eye(r * std::sin(a) * std::sin(e), r * std::cos(e), r * std::cos(a) * std::sin(e));
    const float sx = width > height ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const float sy = width > height ? 1.0f : static_cast<float>(height) / static_cast<float>(width);
    // The negative near plane keeps what is behind the eye: from z = 6 the view reaches from z =
    // 26 to -14.
    return {glm::ortho(-15.0f * sx, 15.0f * sx, -15.0f * sy, 15.0f * sy, -20.0f, 20.0f),
            glm::lookAt(eye, glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f)), width, height};
}

View riding_view(float train_z)
{
    glm::vec3 eye(0.0f, 2.475f, train_z + 1.25f);
    // The 4:3 frustum fits only a 4:3 window.
    return {glm::frustum(-4.0f / 3.0f, 4.0f / 3.0f, -1.0f, 1.0f, 1.0f, 20.0f),
            glm::lookAt(eye, eye - glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(0.0f, 1.0f, 0.0f))};
}
