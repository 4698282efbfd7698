// The single draw call: one mesh in one solid colour with the current matrices.
#pragma once

// Draws object obj (CUBE, CYLINDER, CONE or TORUS) with colour buffer color (TIES ... TOP_BLOCK) and
// the current model_matrix, camera_matrix and proj_matrix.
void draw_color_obj(unsigned int obj, unsigned int color);
