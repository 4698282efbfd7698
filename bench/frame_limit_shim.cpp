// Preloaded into a GLFW program to end it at a chosen presented frame, counted by glfwSwapBuffers.
// YARDLOOP_EXIT_AT_FRAME=N ends the process with status 0 right after frame N is presented;
// YARDLOOP_CLOSE_AT_FRAME=N sets the window's close flag there instead, so that the program leaves
// its loop and shuts down its usual way. Without either variable the shim only forwards.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

struct GLFWwindow;

namespace {

// The frame number a variable names, or 0 when it is unset or not a positive number.
long frame_from(const char* name)
{
    const char* text = getenv(name);
    long frame = text == nullptr ? 0 : strtol(text, nullptr, 10);
    return frame > 0 ? frame : 0;
}

// The next definition of a GLFW function after the shim's own; the process ends when there is none.
template <typename F> F next_definition(const char* name)
{
    F f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    if (f == nullptr) {
        fprintf(stderr, "frame_limit_shim: %s not found after the shim\n", name);
        _exit(3);
    }
    return f;
}

} // namespace

extern "C" void glfwSwapBuffers(GLFWwindow* window)
{
    using Swap = void (*)(GLFWwindow*);
    using Close = void (*)(GLFWwindow*, int);
    static Swap swap = next_definition<Swap>("glfwSwapBuffers");
    static const long exit_at = frame_from("YARDLOOP_EXIT_AT_FRAME");
    static const long close_at = frame_from("YARDLOOP_CLOSE_AT_FRAME");
    static long presented = 0;

    // Present the frame, then end the process or close the window when it is the chosen one.
    swap(window);
    ++presented;
    if (presented == exit_at)
        _exit(0);
    if (presented == close_at)
        next_definition<Close>("glfwSetWindowShouldClose")(window, 1);
}
