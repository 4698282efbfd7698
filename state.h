// The scene's global state: tuning constants, GL object names, cameras, train and window.
#pragma once

#include <GL/glew.h>
#include <glm/glm.hpp>

// Floats per vertex in each kind of vertex buffer.
extern int posCoords;
extern int normCoords;
extern int texCoords;
extern int colCoords;

// Run-time files, relative to the working directory.
extern const char* cubeFile;
extern const char* cylinderFile;
extern const char* coneFile;
extern const char* torusFile;
extern const char* default_vertex_shader;
extern const char* default_frag_shader;

// Motion and camera parameters.
extern double speed;
extern int train_dir;
extern float daz;
extern float elevation;
extern float del;
extern float radius;
extern float dr;
extern float min_radius;

// Colours, copied into the colour buffers at start-up.
extern glm::vec4 body_color;
extern glm::vec4 eng_color;
extern glm::vec4 stack_color;
extern glm::vec4 wheel_color;
extern glm::vec4 rail_color;
extern glm::vec4 ties_color;
extern glm::vec4 bottom_color;
extern glm::vec4 middle_color;
extern glm::vec4 top_color;

// GL objects, by object index (0 cube, 1 cylinder, 2 cone, 3 torus) or colour-buffer index.
extern GLuint VAOs[4];
extern GLuint ObjBuffers[4][3];
extern GLuint ColorBuffers[11];
extern int numVertices[4];

// Orbit camera.
extern glm::vec3 eye;
extern glm::vec3 center;
extern glm::vec3 up;

// Shader program and its locations.
extern GLuint default_program;
extern GLint default_vPos;
extern GLint default_vCol;
extern GLint default_proj_mat_loc;
extern GLint default_cam_mat_loc;
extern GLint default_model_mat_loc;

// Matrices handed to the shader.
extern glm::mat4 proj_matrix;
extern glm::mat4 camera_matrix;
extern glm::mat4 model_matrix;

// Animation, view and window state.
extern double elTime;
extern glm::vec3 train_pos;
extern float wheel_ang;
extern bool animate;
extern float azimuth;
extern int proj;
extern int ww;
extern int hh;
