// The start-up baseline: the program's window opened the same way, one white frame presented, exit.
#include "common/utils.h"

int main(int, char**)
{
    GLFWwindow* window = CreateWindow("Yardloop 2022");
    if (!window) {
        glfwTerminate();
        return 1;
    }
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glfwSwapBuffers(window);
    glfwTerminate();
    return 0;
}
