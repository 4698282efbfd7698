// Test helpers for the model reader: temporary files, captured standard output, bit-exact lists.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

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

// A private folder under the system's temporary folder, removed with its files on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    // Writes bytes to a file of that name in the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Calls the reader on path with the lists of `into` (appending to them), capturing what it prints.
void run_reader(ObjReader reader, const std::string& path, ObjResult& into);

// Bit-for-bit equality of two lists of vectors of floats (NaN payloads and the sign of 0 count).
bool same_bits(const std::vector<float>& a, const std::vector<float>& b);
std::vector<float> floats(const std::vector<glm::vec4>& v);
std::vector<float> floats(const std::vector<glm::vec2>& v);
std::vector<float> floats(const std::vector<glm::vec3>& v);

// The first difference between two results, or "" when they agree in every bit.
std::string difference(const ObjResult& a, const ObjResult& b);
