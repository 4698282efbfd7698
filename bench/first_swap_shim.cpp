// Preloaded marker of the first presented frame: the first glfwSwapBuffers of the process presents
// the frame, writes the CLOCK_MONOTONIC time in nanoseconds to the file named by
// YARDLOOP_FIRST_SWAP_FILE and ends the process with status 0. Without that variable it only forwards.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct GLFWwindow;

extern "C" void glfwSwapBuffers(GLFWwindow* window)
{
    using Swap = void (*)(GLFWwindow*);
    static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
    if (real == nullptr) {
        fprintf(stderr, "first_swap_shim: glfwSwapBuffers not found after the shim\n");
        _exit(3);
    }
    real(window);

    const char* path = getenv("YARDLOOP_FIRST_SWAP_FILE");
    if (path == nullptr || path[0] == 0)
        return;

    // The frame is out: stamp the time, then leave at once so nothing after it is measured.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char text[32];
    int n = snprintf(text, sizeof text, "%lld\n",
                     static_cast<long long>(now.tv_sec) * 1000000000LL + static_cast<long long>(now.tv_nsec));
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, text, static_cast<size_t>(n)) != n) {
        fprintf(stderr, "first_swap_shim: cannot write %s: %s\n", path, strerror(errno));
        _exit(4);
    }
    close(fd);
    _exit(0);
}
