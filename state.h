// The scene's global state: tuning constants, GL object names, cameras, train and window.
#pragma once

#include <GL/glew.h>
#include <glm/glm.hpp>

// Object indices: the mesh a draw uses, a slot of VAOs, ObjBuffers and numVertices.
enum { CUBE, CYLINDER, CONE, TORUS, NUM_OBJECTS };

// The buffers of one object's row of ObjBuffers: positions, normals, texture coordinates.
enum { POSITIONS, NORMALS, TEXCOORDS, NUM_MESH_BUFFERS };

// View modes, the values of proj: the orthographic orbit view and the perspective view from the cab.
enum { ORBIT_VIEW, RIDING_VIEW };

// Colour-buffer indices, named by the pieces drawn with them; each buffer is sized for one object.
enum {
    TIES,
    RAILS,
    BODY,
    CAB,
    STACK,
    FUNNEL,
    RIMS,
    SPOKES,
    BOTTOM_BLOCK,
    MIDDLE_BLOCK,
    TOP_BLOCK,
    NUM_COLOR_BUFFERS
};

// Floats per vertex in each kind of vertex buffer.
extern const int posCoords;
extern const int normCoords;
extern const int texCoords;
extern const int colCoords;

// Run-time files, relative to the working directory.
extern const char* const cubeFile;
extern const char* const cylinderFile;
extern const char* const coneFile;
extern const char* const torusFile;
extern const char* const default_vertex_shader;
extern const char* const default_frag_shader;

// Motion and camera parameters.
extern const double speed;
extern int train_dir;
extern const float daz;
extern float elevation;
extern const float del;
extern float radius;
extern const float dr;
extern const float min_radius;

// Colours, copied into the colour buffers at start-up.
extern const glm::vec4 body_color;
extern const glm::vec4 eng_color;
extern const glm::vec4 stack_color;
extern const glm::vec4 wheel_color;
extern const glm::vec4 rail_color;
extern const glm::vec4 ties_color;
extern const glm::vec4 bottom_color;
extern const glm::vec4 middle_color;
extern const glm::vec4 top_color;

// GL objects, by object index or colour-buffer index.
extern GLuint VAOs[NUM_OBJECTS];
extern GLuint ObjBuffers[NUM_OBJECTS][NUM_MESH_BUFFERS];
extern GLuint ColorBuffers[NUM_COLOR_BUFFERS];
extern int numVertices[NUM_OBJECTS];

// Orbit camera.
extern glm::vec3 eye;
extern const glm::vec3 center;
extern const glm::vec3 up;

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
