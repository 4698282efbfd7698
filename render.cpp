// The shader program the scene is drawn with, and one frame: view, clear, the scene, flush.
#include "render.h"

#include "common/utils.h"
#include "scene.h"
#include "state.h"
#include "view.h"

void build_program()
{
    // A failed build leaves program 0 and locations -1: the frames then draw nothing.
    ShaderEntry shaders[] = {
        {GL_VERTEX_SHADER, default_vertex_shader, 0},
        {GL_FRAGMENT_SHADER, default_frag_shader, 0},
        {GL_NONE, nullptr, 0},
    };
    default_program = LoadShaders(shaders);
    default_vPos = glGetAttribLocation(default_program, "vPosition");
    default_vCol = glGetAttribLocation(default_program, "vColor");
    default_proj_mat_loc = glGetUniformLocation(default_program, "proj_matrix");
    default_cam_mat_loc = glGetUniformLocation(default_program, "camera_matrix");
    default_model_mat_loc = glGetUniformLocation(default_program, "model_matrix");
}

void display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set_view();
    render_scene();
    glFlush();
}
