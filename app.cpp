// The program's start-up once its window is open, and one pass of its frame loop.
#include "app.h"

#include <string>

#include "common/console.h"
#include "common/utils.h"
#include "geometry.h"
#include "scene.h"
#include "shell.h"
#include "state.h"
#include "view.h"

// Builds default_program from the two shader files and looks up its five locations.
static void build_program()
{
    // A failed build leaves program 0 and locations -1: the frames then draw nothing, and the
    // user is told so once, also where no terminal shows the loader's own message.
    ShaderEntry shaders[] = {
        {GL_VERTEX_SHADER, default_vertex_shader, 0},
        {GL_FRAGMENT_SHADER, default_frag_shader, 0},
        {GL_NONE, nullptr, 0},
    };
    default_program = LoadShaders(shaders);
    if (default_program == 0)
        ReportError((std::string("ERROR: no shader program from ") + default_vertex_shader + " and " +
                     default_frag_shader + ": nothing can be drawn\n")
                        .c_str());
    look_up_locations(default_program);
}

void look_up_locations(GLuint program)
{
    // Program 0 has no locations; GL is not asked (WebGL throws where desktop GL sets an error).
    if (program == 0) {
        default_vPos = default_vCol = -1;
        default_proj_mat_loc = default_cam_mat_loc = default_model_mat_loc = -1;
        return;
    }
    default_vPos = glGetAttribLocation(program, "vPosition");
    default_vCol = glGetAttribLocation(program, "vColor");
    default_proj_mat_loc = glGetUniformLocation(program, "proj_matrix");
    default_cam_mat_loc = glGetUniformLocation(program, "camera_matrix");
    default_model_mat_loc = glGetUniformLocation(program, "model_matrix");
}

void start_scene(GLFWwindow* window)
{
    // Window size and input handlers.
    glfwGetFramebufferSize(window, &ww, &hh);
    glfwSetFramebufferSizeCallback(window, framebuffer_size_callback);
    glfwSetKeyCallback(window, key_callback);
    glfwSetMouseButtonCallback(window, mouse_callback);

    // Meshes, colours and the shader program with its locations.
    build_geometry();
    build_program();

    // Depth test on a white background, the orbit eye placed, the animation clock started.
    glEnable(GL_DEPTH_TEST);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    update_eye();
    elTime = glfwGetTime();
}

void display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set_view();
    render_scene();
    glFlush();
}

void run_frame(GLFWwindow* window)
{
    // A frame shows the state from before this pass's events and animation step.
    display();
    glfwPollEvents();
    if (animate)
        animate_train(glfwGetTime());
    glfwSwapBuffers(window);
}
