// Model reader: Wavefront OBJ triangles (p/t/n corners) into flat per-corner lists.
#pragma once

#include <vector>

#include <glm/glm.hpp>

// Reads the mesh at path and appends one position (w = 1), texture coordinate (u, -v) and normal
// per triangle corner to the three lists. Prints its progress on standard output. Returns false
// when the file cannot be opened, is rejected or does not fit in memory; the lists are then left
// as they were.
bool loadOBJ(const char* path, std::vector<glm::vec4>& out_vertices, std::vector<glm::vec2>& out_uvs,
             std::vector<glm::vec3>& out_normals);
