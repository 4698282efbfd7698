// The scene's composition: each piece is one mesh in one colour, placed by model_matrix.
#pragma once

#include <glm/glm.hpp>

// Draws object obj (CUBE, CYLINDER, CONE or TORUS) with colour buffer color (TIES ... TOP_BLOCK) and
// the current model_matrix, camera_matrix and proj_matrix.
void draw_color_obj(unsigned int obj, unsigned int color);

// The whole scene in its drawing order: track bed, train, wheels, blocks.
void render_scene();

void draw_tracks();
void draw_blocks();
void draw_train();
void draw_wheels();
void draw_wheel(glm::mat4 placement);
