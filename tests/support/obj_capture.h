// Test helpers for the model reader: one call's result and output, and the first difference of two.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "tests/support/floats.h"
#include "tests/support/temp_dir.h"

// The signature shared by loadOBJ and the reference reader.
using ObjReader = bool (*)(const char*, std::vector<glm::vec4>&, std::vector<glm::vec2>&,
                           std::vector<glm::vec3>&);

// Everything one call of a reader shows: its result, its standard output and the three lists.
struct ObjResult {
    bool ok = false;
    std::string out;
    std::vector<glm::vec4> positions;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec3> normals;
};

// Calls the reader on path with the lists of `into` (appending to them), capturing what it prints.
void run_reader(ObjReader reader, const std::string& path, ObjResult& into);

// The first difference between two results, or "" when they agree in every bit.
std::string difference(const ObjResult& a, const ObjResult& b);
