// The readers the reader benchmark compares; each makes the three per-corner lists loadOBJ makes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

// One position (w = 1), texture coordinate (u, -v) and normal per triangle corner.
struct CornerLists {
    std::vector<glm::vec4> positions;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec3> normals;
};

// A reader by name: true when it read the file at path into lists it starts from empty.
struct Reader {
    std::string name;
    std::function<bool(const char* path, CornerLists& out)> read;
};

// loadOBJ itself, with its progress lines kept off standard output.
bool read_with_loadobj(const char* path, CornerLists& out);

// tinyobjloader's parse, then every corner expanded into the lists as its user has to.
bool read_with_tinyobjloader(const char* path, CornerLists& out);

// What any reader of this output does at least: every byte of the file read through stdio, and
// the three lists made at their final length of corners and filled.
bool read_floor(const char* path, size_t corners, CornerLists& out);

// loadOBJ, tinyobjloader and the floor, then the peers that were built (bench/peers.h), in the order
// they are reported; the floor makes lists of corners.
std::vector<Reader> all_readers(size_t corners);
