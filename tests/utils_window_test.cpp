// CreateWindow on the real GLFW and driver: the 4.1 core context first, and the fallbacks when the
// driver offers less. Each case runs in a child process of its own, with its own environment.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/utils.h"
#include "tests/support/text.h"

namespace {

// GLFW's reports, one line each, in the order the attempts made them.
void print_glfw_error(int code, const char* description)
{
    printf("glfw error 0x%x: %s\n", code, description);
}

// In a child process: CreateWindow with MESA_GL_VERSION_OVERRIDE set to cap (unless null), then the
// context it made. Returns the child's standard output: CreateWindow's lines, GLFW's errors, the context.
std::string create_window_in_child(const char* cap)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        if (cap)
            setenv("MESA_GL_VERSION_OVERRIDE", cap, 1);
        glfwSetErrorCallback(print_glfw_error);
        GLFWwindow* window = CreateWindow("window test");
        if (!window) {
            printf("no window\n");
        } else {
            GLint mask = 0;
            glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
            printf("version %d\n", 10 * glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MAJOR) +
                                       glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MINOR));
            printf("context profile %s forward-compatible %d\n",
                   mask & GL_CONTEXT_CORE_PROFILE_BIT            ? "core"
                   : mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT ? "compatibility"
                                                                 : "none",
                   glfwGetWindowAttrib(window, GLFW_OPENGL_FORWARD_COMPAT));
        }
        fflush(stdout);
        glfwTerminate();
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        out += "child ended with status " + std::to_string(status) + "\n";
    return out;
}

// The lines of out that start with prefix.
std::vector<std::string> lines_starting(const std::string& out, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines_of(out))
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

// A report GLFW must make: its error code and a word its description must hold.
struct GlfwError {
    int code;
    const char* mentions;
};

struct WindowCase {
    const char* name;
    const char* cap;               // MESA_GL_VERSION_OVERRIDE, or null for what the driver offers
    std::vector<GlfwError> errors; // GLFW's reports, in order
    int lowest, highest;           // the context's version, ten times major plus minor
    std::string context;           // its profile and flags
};

// The GLFW reports in out that differ from the expected ones, or "" when they all match.
std::string unexpected_errors(const std::string& out, const std::vector<GlfwError>& want)
{
    const std::vector<std::string> got = lines_starting(out, "glfw error");
    std::string d;
    for (size_t i = 0; i < got.size() || i < want.size(); ++i) {
        char head[32] = "";
        if (i < want.size())
            snprintf(head, sizeof head, "glfw error 0x%x: ", want[i].code);
        const bool ok = i < got.size() && i < want.size() && got[i].rfind(head, 0) == 0 &&
                        got[i].find(want[i].mentions) != std::string::npos;
        if (!ok)
            d += "report " + std::to_string(i + 1) + ": " + (i < got.size() ? got[i] : "(none)") +
                 "; expected " +
                 (i < want.size() ? head + std::string("... ") + want[i].mentions + " ..." : "none") + "\n";
    }
    return d;
}

TEST(CreateWindow, FirstAttemptOrFallbacksMakeTheWindow)
{
    const WindowCase cases[] = {
        // The first attempt gets what it asks for.
        {"driver offers 4.1 core or more", nullptr, {}, 41, 46, "context profile core forward-compatible 1"},
        // 4.1 cannot be had. The second attempt still asks for a core forward-compatible context, but
        // without a version: GLFW refuses a profile below 3.2. The third, on GLFW's defaults, succeeds.
        {"driver offers at most 4.0",
         "4.0",
         {{GLFW_VERSION_UNAVAILABLE, "create context"}, {GLFW_INVALID_VALUE, "profiles"}},
         40,
         40,
         "context profile compatibility forward-compatible 0"},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = create_window_in_child(c.cap);
        EXPECT_EQ(unexpected_errors(out, c.errors), "") << out;
        EXPECT_EQ(lines_starting(out, "context "), std::vector<std::string>{c.context}) << out;
        const std::vector<std::string> version = lines_starting(out, "version ");
        ASSERT_EQ(version.size(), 1u) << out;
        const int v = std::atoi(version[0].c_str() + 8);
        EXPECT_TRUE(v >= c.lowest && v <= c.highest) << version[0];

        // The window's context names its renderer, then its version.
        const std::vector<std::string> lines = lines_of(out);
        const std::vector<std::string> renderer = lines_starting(out, "Renderer: ");
        const std::vector<std::string> gl = lines_starting(out, "OpenGL version supported ");
        ASSERT_EQ(renderer.size(), 1u) << out;
        ASSERT_EQ(gl.size(), 1u) << out;
        EXPECT_LT(std::find(lines.begin(), lines.end(), renderer[0]),
                  std::find(lines.begin(), lines.end(), gl[0]));
    }
}

} // namespace
