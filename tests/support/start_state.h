// The globals the program writes, put back to the values they hold when the program starts.
#pragma once

#include <glm/glm.hpp>

#include "state.h"

// Camera, train and view mode as at load time; eye is the placeholder that start-up replaces from
// the orbit angles (update_eye), and the window size is left to the caller.
inline void reset_start_state()
{
    train_pos = glm::vec3(0.0f, 0.0f, 0.0f);
    train_dir = -1;
    wheel_ang = 0.0f;
    animate = false;
    elTime = 0.0;
    azimuth = 0.0f;
    elevation = 90.0f;
    radius = 6.0f;
    proj = ORBIT_VIEW;
    eye = glm::vec3(3.0f, 3.0f, 3.0f);
}
