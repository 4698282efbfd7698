// Definitions and initial values of the scene's global state.
#include "state.h"

// Must match the vector types that are uploaded: vec4 positions make 4 floats, 16 bytes a vertex.
const int posCoords = 4;
const int normCoords = 3;
const int texCoords = 2;
const int colCoords = 4;

const char* const cubeFile = "../models/unitcube.obj";
const char* const cylinderFile = "../models/cylinder.obj";
const char* const coneFile = "../models/cone.obj";
const char* const torusFile = "../models/torus.obj";
const char* const default_vertex_shader = "../default.vert";
const char* const default_frag_shader = "../default.frag";

// Units per second, since elTime is in seconds: a run from 0 to -9 takes about 1.6 s.
const double speed = 5.5;
int train_dir = -1;
const float daz = 2.0f;
// With azimuth 0 and radius 6, 90 degrees puts the eye at about (0, 0, 6), level with the centre.
float elevation = 90.0f;
const float del = 2.0f;
float radius = 6.0f;
const float dr = 0.1f;
const float min_radius = 2.0f;

const glm::vec4 body_color(1.0f, 0.0f, 0.0f, 1.0f);
const glm::vec4 eng_color(0.0f, 1.0f, 0.0f, 1.0f);
const glm::vec4 stack_color(1.0f, 1.0f, 0.0f, 1.0f);
const glm::vec4 wheel_color(0.0f, 0.0f, 0.0f, 1.0f);
const glm::vec4 rail_color(0.5f, 0.5f, 0.5f, 1.0f);
const glm::vec4 ties_color(0.8f, 0.3f, 0.3f, 1.0f);
const glm::vec4 bottom_color(1.0f, 0.0f, 1.0f, 1.0f);
const glm::vec4 middle_color(0.0f, 1.0f, 0.0f, 1.0f);
const glm::vec4 top_color(0.5f, 0.5f, 1.0f, 1.0f);

GLuint VAOs[NUM_OBJECTS];
GLuint ObjBuffers[NUM_OBJECTS][NUM_MESH_BUFFERS];
GLuint ColorBuffers[NUM_COLOR_BUFFERS];
// Set by load_model, and read afterwards to size the colour buffers, so the meshes must load
// first.
int numVertices[NUM_OBJECTS];

// eye is replaced from the orbit angles before the first frame.
glm::vec3 eye(3.0f, 3.0f, 3.0f);
const glm::vec3 center(0.0f, 0.0f, 0.0f);
const glm::vec3 up(0.0f, 1.0f, 0.0f);

GLuint default_program;
GLint default_vPos;
GLint default_vCol;
GLint default_proj_mat_loc;
GLint default_cam_mat_loc;
GLint default_model_mat_loc;

glm::mat4 proj_matrix(0.0f);
glm::mat4 camera_matrix(0.0f);
glm::mat4 model_matrix(0.0f);

// Time of the last step; restarting the train resets it, so a pause adds no distance.
double elTime = 0.0;
glm::vec3 train_pos(0.0f, 0.0f, 0.0f);
// Degrees, recomputed from the train's z rather than accumulated: z = 1 gives about 114.6.
float wheel_ang = 0.0f;
bool animate = false;
float azimuth = 0.0f;
int proj = ORBIT_VIEW;
int ww = 0;
int hh = 0;
