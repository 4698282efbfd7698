// The program's start-up once its window is open, and one pass of its frame loop.
#include "app.h"

#include "geometry.h"
#include "render.h"
#include "shell.h"
#include "state.h"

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

void run_frame(GLFWwindow* window)
{
    // A frame shows the state from before this pass's events and animation step.
    display();
    glfwPollEvents();
    if (animate)
        animate_train(glfwGetTime());
    glfwSwapBuffers(window);
}
