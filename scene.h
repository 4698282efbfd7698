// The scene's composition: each piece is one mesh in one colour, placed by model_matrix.
#pragma once

#include <glm/glm.hpp>

// Draws object obj (0 cube, 1 cylinder, 2 cone, 3 torus) with colour buffer color and the
// current model_matrix, camera_matrix and proj_matrix.
void draw_color_obj(unsigned int obj, unsigned int color);

// The whole scene in its drawing order: track bed, train, wheels, blocks.
void render_scene();

void draw_tracks();
void draw_blocks();
void draw_train();
void draw_wheels();
void draw_wheel(glm::mat4 placement);
