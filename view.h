// Projection and camera of a frame, from the view mode, the window shape and the cameras.
#pragma once

// Sets proj_matrix and camera_matrix for the current view mode.
void set_view();
