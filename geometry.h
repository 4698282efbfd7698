// GPU buffers of the four meshes and the eleven solid-colour buffers, built once at start-up.
#pragma once

#include <glm/glm.hpp>

void build_geometry();
void load_model(const char* path, unsigned int index);
void build_solid_color_buffer(unsigned int count, glm::vec4 colour, unsigned int index);
