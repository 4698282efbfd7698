// Definitions and initial values of the scene's global state.
#include "state.h"

int posCoords = 4;
int normCoords = 3;
int texCoords = 2;
int colCoords = 4;

const char* cubeFile = "../models/unitcube.obj";
const char* cylinderFile = "../models/cylinder.obj";
const char* coneFile = "../models/cone.obj";
const char* torusFile = "../models/torus.obj";
const char* default_vertex_shader = "../default.vert";
const char* default_frag_shader = "../default.frag";

double speed = 5.5;
int train_dir = -1;
float daz = 2.0f;
float elevation = 90.0f;
float del = 2.0f;
float radius = 6.0f;
float dr = 0.1f;
float min_radius = 2.0f;

glm::vec4 body_color(1.0f, 0.0f, 0.0f, 1.0f);
glm::vec4 eng_color(0.0f, 1.0f, 0.0f, 1.0f);
glm::vec4 stack_color(1.0f, 1.0f, 0.0f, 1.0f);
glm::vec4 wheel_color(0.0f, 0.0f, 0.0f, 1.0f);
glm::vec4 rail_color(0.5f, 0.5f, 0.5f, 1.0f);
glm::vec4 ties_color(0.8f, 0.3f, 0.3f, 1.0f);
glm::vec4 bottom_color(1.0f, 0.0f, 1.0f, 1.0f);
glm::vec4 middle_color(0.0f, 1.0f, 0.0f, 1.0f);
glm::vec4 top_color(0.5f, 0.5f, 1.0f, 1.0f);

GLuint VAOs[4];
GLuint ObjBuffers[4][3];
GLuint ColorBuffers[11];
int numVertices[4];

// eye is replaced from the orbit angles before the first frame.
glm::vec3 eye(3.0f, 3.0f, 3.0f);
glm::vec3 center(0.0f, 0.0f, 0.0f);
glm::vec3 up(0.0f, 1.0f, 0.0f);

GLuint default_program;
GLint default_vPos;
GLint default_vCol;
GLint default_proj_mat_loc;
GLint default_cam_mat_loc;
GLint default_model_mat_loc;

glm::mat4 proj_matrix(0.0f);
glm::mat4 camera_matrix(0.0f);
glm::mat4 model_matrix(0.0f);

double elTime = 0.0;
glm::vec3 train_pos(0.0f, 0.0f, 0.0f);
float wheel_ang = 0.0f;
bool animate = false;
float azimuth = 0.0f;
int proj = 0;
int ww = 0;
int hh = 0;
