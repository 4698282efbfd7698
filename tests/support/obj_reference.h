// Reference model reader: the same records, rules and messages as loadOBJ, read with fscanf.
#pragma once

#include <vector>

#include <glm/glm.hpp>

bool loadOBJReference(const char* path, std::vector<glm::vec4>& out_vertices, std::vector<glm::vec2>& out_uvs,
                      std::vector<glm::vec3>& out_normals);
