// The four shipped model files, and the face records of a model file.
#pragma once

#include <string>

// File names below models/, in object-index order: cube, cylinder, cone, torus.
inline const char* const model_files[] = {"unitcube.obj", "cylinder.obj", "cone.obj", "torus.obj"};

// The path of a shipped model in the source tree.
std::string model_path(const std::string& file);

// How many face records ("f" lines) a model file holds; 0 when it cannot be read.
int face_records(const std::string& path);
