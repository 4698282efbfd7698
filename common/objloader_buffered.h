// Model reader with a chosen buffer size: the tests and the fuzz target cut every token across refills.
#pragma once

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

// loadOBJ reading through a buffer of buffer_size bytes (at least 2); everything else as loadOBJ.
bool loadOBJBuffered(const char* path, size_t buffer_size, std::vector<glm::vec4>& out_vertices,
                     std::vector<glm::vec2>& out_uvs, std::vector<glm::vec3>& out_normals);
