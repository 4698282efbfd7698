// Yardloop: a toy railway in one window. Start-up, then the frame loop until the window closes.
#include <cstdio>

#include "app.h"
#include "common/utils.h"

int main(int, char**)
{
    GLFWwindow* window = CreateWindow("Yardloop 2022");
    if (!window) {
        fprintf(stderr, "ERROR: could not open window with GLFW3\n");
        glfwTerminate();
        return 1;
    }
    printf("OpenGL window successfully created\n");

    start_scene(window);
    while (!glfwWindowShouldClose(window))
        run_frame(window);

    // Destroys the window and its context; the GL objects go with them.
    glfwTerminate();
    return 0;
}
