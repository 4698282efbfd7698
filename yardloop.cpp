// Yardloop: a toy railway in one window. Start-up, then the frame loop until the window closes.
#include <cstdio>

#include "common/utils.h"
#include "geometry.h"
#include "render.h"
#include "shell.h"
#include "state.h"

int main(int, char**)
{
    GLFWwindow* window = CreateWindow("Yardloop 2022");
    if (!window) {
        fprintf(stderr, "ERROR: could not open window with GLFW3\n");
        glfwTerminate();
        return 1;
    }
    printf("OpenGL window successfully created\n");

    // Window size and input handlers.
    glfwGetFramebufferSize(window, &ww, &hh);
    glfwSetFramebufferSizeCallback(window, framebuffer_size_callback);
    glfwSetKeyCallback(window, key_callback);
    glfwSetMouseButtonCallback(window, mouse_callback);

    // Meshes, colours and the shader program with its locations.
    build_geometry();
    build_program();

    glEnable(GL_DEPTH_TEST);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    update_eye();
    elTime = glfwGetTime();

    // Draw, take events, move the train, present.
    while (!glfwWindowShouldClose(window)) {
        display();
        glfwPollEvents();
        if (animate)
            animate_train(glfwGetTime());
        glfwSwapBuffers(window);
    }

    glfwTerminate();
    return 0;
}
