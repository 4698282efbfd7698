// Projection and camera of a frame, from the view mode, the window shape and the cameras.
#pragma once

#include <glm/glm.hpp>

// gluLookAt: the camera at eye looking at target, with up normalised before use.
glm::mat4 lookat(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up);

// Widening factors that keep the picture undistorted: the shorter side spans the base extent.
void aspect_factors(int width, int height, float& sx, float& sy);

// Sets proj_matrix and camera_matrix for the current view mode.
void set_view();
