// Yardloop: a toy railway in one window. Start-up, then the frame loop until the window closes.
#include <cstdio>

#include "app.h"
#include "common/console.h"
#include "common/utils.h"

int main(int, char**)
{
    // A Windows GUI program started from a terminal writes to it; elsewhere the streams are as given.
    AttachTerminal();
    // Each start-up line reaches a log file, a pipe or the journal when it ends, not at exit, so it is
    // there while the window is open and is not lost when a signal ends the program.
    setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

    GLFWwindow* window = CreateWindow("Yardloop 2022");
    if (!window) {
        ReportError("ERROR: could not open window with GLFW3\n");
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
