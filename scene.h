// The scene's composition: each piece is one mesh in one colour, placed by model_matrix.
#pragma once

#include <glm/glm.hpp>

// The whole scene in its drawing order: track bed, train, wheels, blocks.
void render_scene();

void draw_tracks();
void draw_blocks();
void draw_train();
void draw_wheels();
void draw_wheel(glm::mat4 placement);
