// Yardloop: a toy railway in one window. Start-up, then the frame loop until the window closes.
#include <cstdio>
#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "app.h"
#include "common/console.h"
#include "common/utils.h"

#ifdef __EMSCRIPTEN__
// One pass of the browser's frame loop; once the window should close, the loop is cancelled, GLFW
// terminated and the program ends with status 0.
static void web_frame(void* window)
{
    GLFWwindow* w = static_cast<GLFWwindow*>(window);
    if (glfwWindowShouldClose(w)) {
        emscripten_cancel_main_loop();
        glfwTerminate();
        exit(0);
    }
    run_frame(w);
}
#endif

int main(int, char**)
{
    // A Windows GUI program started from a terminal writes to it; elsewhere the streams are as given.
    AttachTerminal();
    // Each start-up line reaches a log file, a pipe or the journal when it ends, not at exit, so it is
    // there while the window is open and is not lost when a signal ends the program.
    setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

    GLFWwindow* window = CreateWindow("Yardloop 2022");
    if (!window) {
        // GLFW's own reason goes on the line before, in the same message.
        ReportError((GlfwFailureLine() + "ERROR: could not open window with GLFW3\n").c_str());
        glfwTerminate();
        return 1;
    }
    printf("OpenGL window successfully created\n");

    start_scene(window);
#ifdef __EMSCRIPTEN__
    // The browser calls each frame; main does not return here.
    emscripten_set_main_loop_arg(web_frame, window, 0, 1);
#else
    while (!glfwWindowShouldClose(window))
        run_frame(window);
#endif

    // Destroys the window and its context; the GL objects go with them.
    glfwTerminate();
    return 0;
}
