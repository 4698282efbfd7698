// The globals the program writes, put back to the values they hold when the program starts.
#pragma once

#include <glm/glm.hpp>

#include "state.h"

// Camera, train and view mode; eye is the placeholder that start-up replaces from the orbit angles
// (update_eye), and the window size is left to the caller.
struct StartState {
    glm::vec3 train_pos;
    int train_dir;
    float wheel_ang;
    bool animate;
    double elTime;
    float azimuth, elevation, radius;
    int proj;
    glm::vec3 eye;
};

// The values as the program is loaded with them, read from the globals themselves rather than
// written out again here, so that a wrong initial value shows in the tests that start from it.
// Every one of them is initialised as a constant, before any code runs; they are read while the test
// binary is loaded (kStartStateAtLoad below), before any test can change them.
inline const StartState& start_state()
{
    static const StartState at_load{train_pos, train_dir, wheel_ang, animate, elTime,
                                    azimuth,   elevation, radius,    proj,    eye};
    return at_load;
}
inline const StartState& kStartStateAtLoad = start_state();

inline void reset_start_state()
{
    const StartState& s = start_state();
    train_pos = s.train_pos;
    train_dir = s.train_dir;
    wheel_ang = s.wheel_ang;
    animate = s.animate;
    elTime = s.elTime;
    azimuth = s.azimuth;
    elevation = s.elevation;
    radius = s.radius;
    proj = s.proj;
    eye = s.eye;
}
