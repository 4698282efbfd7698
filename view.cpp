// Projection and camera of a frame: orthographic orbit view or perspective riding view.
#include "view.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "state.h"

// gluLookAt: the camera at eye looking at target, with up normalised before use.
static glm::mat4 lookat(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up)
{
    glm::vec3 f = glm::normalize(target - eye);
    glm::vec3 s = glm::normalize(glm::cross(f, glm::normalize(up)));
    glm::vec3 u = glm::normalize(glm::cross(s, f));

    // Rows s, u and -f, times the translation by -eye.
    glm::mat4 m(1.0f);
    for (int c = 0; c < 3; ++c) {
        m[c][0] = s[c];
        m[c][1] = u[c];
        m[c][2] = -f[c];
    }
    m[3][0] = -glm::dot(s, eye);
    m[3][1] = -glm::dot(u, eye);
    m[3][2] = glm::dot(f, eye);
    return m;
}

// Widening factors that keep the picture undistorted: the shorter side spans the base extent.
static void aspect_factors(int width, int height, float& sx, float& sy)
{
    sx = 1.0f;
    sy = 1.0f;
    // A framebuffer with a zero side (a minimised window) keeps 1 and 1: nothing shows anyway.
    if (width <= 0 || height <= 0)
        return;
    if (width > height)
        sx = static_cast<float>(width) / static_cast<float>(height);
    else
        sy = static_cast<float>(height) / static_cast<float>(width);
}

// Up direction of the orbit camera. Straight overhead the usual up is parallel to the view,
// so it takes the limit of the nearby elevations: the direction away from the eye's azimuth.
static glm::vec3 orbit_up()
{
    if (elevation != 0.0f)
        return up;
    const double a = glm::radians(static_cast<double>(azimuth));
    return glm::vec3(static_cast<float>(-std::sin(a)), 0.0f, static_cast<float>(-std::cos(a)));
}

void set_view()
{
    proj_matrix = glm::mat4(1.0f);
    camera_matrix = glm::mat4(1.0f);

    float sx, sy;
    aspect_factors(ww, hh, sx, sy);

    if (proj == ORBIT_VIEW) {
        // Orbit view: a fixed 30-unit box, 20 units either side of the eye along the view.
        proj_matrix =
            glm::ortho(static_cast<float>(-15.0 * sx), static_cast<float>(15.0 * sx),
                       static_cast<float>(-15.0 * sy), static_cast<float>(15.0 * sy), -20.0f, 20.0f);
        camera_matrix = lookat(eye, center, orbit_up());
    } else if (proj == RIDING_VIEW) {
        // Riding view: from the cab, looking one unit ahead towards -z.
        float z = train_pos.z;
        glm::vec3 ride_eye(0.0f, 2.475f, z + 1.25f);
        glm::vec3 ride_target(0.0f, 2.475f, static_cast<float>(static_cast<double>(z + 1.25f) - 1.0));
        proj_matrix = glm::frustum(-sx, sx, -sy, sy, 1.0f, 20.0f);
        camera_matrix = lookat(ride_eye, ride_target, up);
    }
}
