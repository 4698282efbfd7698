// CreateWindow on the real GLFW and driver: the 4.1 core context first, and the fallbacks when the
// driver offers less; the window's name for the desktop; X11 when Wayland cannot be had. Each case
// runs in a child process of its own, with its own environment, on the X server named by DISPLAY.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/utils.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

#ifndef _WIN32
// GLFW's X11 window of a GLFW window, an X11 Window (an unsigned long), as glfw3native.h declares it;
// that header would need the X extensions' development headers too.
extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);
#endif

namespace {

// GLFW's reports, one line each, in the order the attempts made them.
void print_glfw_error(int code, const char* description)
{
    printf("glfw error 0x%x: %s\n", code, description);
}

// A folder for XDG_RUNTIME_DIR that holds no Wayland socket: with it and without WAYLAND_DISPLAY,
// GLFW can only start on X11, even when the session around the test is a Wayland one.
const std::string& empty_runtime_dir()
{
    static TempDir dir("window_test_xdg");
    return dir.path();
}

// The environment of a case on the X server named by DISPLAY.
EnvChanges on_x11(EnvChanges more = {})
{
    EnvChanges env = {{"WAYLAND_DISPLAY", nullptr}, {"XDG_RUNTIME_DIR", empty_runtime_dir().c_str()}};
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

#ifndef _WIN32
// The standard output of a shell command.
std::string output_of(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return "popen failed";
    char chunk[256];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, p)) > 0)
        out.append(chunk, n);
    pclose(p);
    return out;
}

#endif

// What a child that called CreateWindow left: its standard output (CreateWindow's lines, GLFW's
// errors, the window's report) and standard error.
struct ChildRun {
    std::string out, err;
};

// The context the window got: its version and profile.
void report_context(GLFWwindow* window)
{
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

#ifdef _WIN32
// Windows has no fork: the child is this test program started again with YARDLOOP_WINDOW_CHILD set,
// which makes the window and reports its context here, before main, and ends. (Only the context is
// reported there: the other reports are X11's.)
const bool window_child = [] {
    if (!getenv("YARDLOOP_WINDOW_CHILD"))
        return false;
    glfwSetErrorCallback(print_glfw_error);
    GLFWwindow* window = CreateWindow("window test");
    if (!window)
        printf("no window\n");
    else
        report_context(window);
    fflush(stdout);
    glfwTerminate();
    fflush(stderr);
    _exit(0);
}();

ChildRun create_window_in_child(const EnvChanges& env, void (*)(GLFWwindow*))
{
    EnvChanges changes = env;
    changes.emplace_back("YARDLOOP_WINDOW_CHILD", "1");
    const Captured c = run_captured({_pgmptr}, environment(changes), 120.0);
    ChildRun run{lf_line_ends(c.out), lf_line_ends(c.err)};
    if (c.status != 0)
        run.out += "child ended with " + ending(c.status) + "\n";
    return run;
}
#else

// In a child process with its environment changed: CreateWindow("window test"), then report(window)
// unless it is null ("no window" then).
ChildRun create_window_in_child(const EnvChanges& env, void (*report)(GLFWwindow*))
{
    int fds[2];
    if (pipe(fds) != 0)
        return {"pipe failed", ""};
    FILE* err = tmpfile();
    if (!err)
        return {"tmpfile failed", ""};
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        for (const auto& e : env)
            e.second ? setenv(e.first.c_str(), e.second, 1) : unsetenv(e.first.c_str());
        glfwSetErrorCallback(print_glfw_error);
        GLFWwindow* window = CreateWindow("window test");
        if (!window)
            printf("no window\n");
        else
            report(window);
        fflush(stdout);
        glfwTerminate();
        fflush(stderr);
        _exit(0);
    }
    close(fds[1]);
    ChildRun run;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
        run.out.append(chunk, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.out += "child ended with status " + std::to_string(status) + "\n";
    rewind(err);
    while ((n = static_cast<ssize_t>(fread(chunk, 1, sizeof chunk, err))) > 0)
        run.err.append(chunk, static_cast<size_t>(n));
    fclose(err);
    return run;
}

#endif

#ifndef _WIN32
// The windowing system GLFW started on.
void report_platform(GLFWwindow*)
{
#ifdef GLFW_PLATFORM
    const int platform = glfwGetPlatform();
    printf("platform %s\n", platform == GLFW_PLATFORM_X11       ? "x11"
                            : platform == GLFW_PLATFORM_WAYLAND ? "wayland"
                                                                : "other");
#else
    printf("platform x11\n"); // GLFW before 3.4 knows X11 alone
#endif
}

// The class and instance name that xprop reads on the window.
void report_x11_names(GLFWwindow* window)
{
    glfwPollEvents();
    printf("%s", output_of("xprop -id " + std::to_string(glfwGetX11Window(window)) + " WM_CLASS").c_str());
}

#endif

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
         {{GLFW_VERSION_UNAVAILABLE, "Failed to create"}, {GLFW_INVALID_VALUE, "profiles"}},
         40,
         40,
         "context profile compatibility forward-compatible 0"},
    };
    int checked = 0;
    for (const WindowCase& c : cases) {
#ifdef _WIN32
        // Under Wine, Mesa reads the environment of the Unix process, which a Windows child takes
        // from its parent's Unix process, not from the environment handed to CreateProcess: each
        // case runs in a test of its own (ctest), with MESA_GL_VERSION_OVERRIDE set on the test's
        // command, and here the case of that cap alone.
        const char* cap = getenv("MESA_GL_VERSION_OVERRIDE");
        if ((cap == nullptr) != (c.cap == nullptr) || (cap && std::string(cap) != c.cap))
            continue;
#endif
        ++checked;
        SCOPED_TRACE(c.name);
        const std::string out =
            create_window_in_child(on_x11({{"MESA_GL_VERSION_OVERRIDE", c.cap}}), report_context).out;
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
    const char* cap = getenv("MESA_GL_VERSION_OVERRIDE");
    EXPECT_GT(checked, 0) << "no case for MESA_GL_VERSION_OVERRIDE=" << (cap ? cap : "(unset)");
}

#ifndef _WIN32

TEST(CreateWindow, TheWindowIsNamedYardloopForTheDesktop)
{
    // On X11 the class and instance name of the window; the fallback hints carry them as well.
    const char* caps[] = {nullptr, "4.0"};
    for (const char* cap : caps) {
        SCOPED_TRACE(cap ? cap : "driver's own version");
        const std::string out =
            create_window_in_child(on_x11({{"MESA_GL_VERSION_OVERRIDE", cap}}), report_x11_names).out;
        EXPECT_EQ(lines_starting(out, "WM_CLASS"),
                  std::vector<std::string>{"WM_CLASS(STRING) = \"example.c_seed_3ac50017.yardloop\", "
                                           "\"example.c_seed_3ac50017.yardloop\""})
            << out;
    }
}

// A Wayland display that is not there, and whether an X display is.
struct FallbackCase {
    const char* name;
    EnvChanges env;
    bool window;          // a window on X11 is made
    const char* err_ends; // standard error ends with this ("" with no window: the whole of it is empty)
    const char* err_has;  // and holds this, where GLFW tries Wayland at all (null: nothing asked; with
                          // a window, standard error is then empty)
};

// Whether the GLFW library that runs is 3.4 or later, which looks for Wayland before X11.
bool running_glfw34()
{
    int major = 0, minor = 0, revision = 0;
    glfwGetVersion(&major, &minor, &revision);
    return major > 3 || (major == 3 && minor >= 4);
}

TEST(CreateWindow, WithoutWaylandItStartsOnX11OrSaysItCannotStart)
{
    const char* x = getenv("DISPLAY");
    ASSERT_TRUE(x && *x) << "the test needs an X display";
    const std::string runtime = empty_runtime_dir();
    const char* no_glfw = "ERROR: could not start GLFW3\n";
    const FallbackCase cases[] = {
        // A session's variables outliving its compositor: Wayland is asked for and cannot start.
        {"stale WAYLAND_DISPLAY, X display",
         {{"WAYLAND_DISPLAY", "yardloop-gone"},
          {"XDG_SESSION_TYPE", "wayland"},
          {"XDG_RUNTIME_DIR", runtime.c_str()}},
         true,
         "",
         nullptr},
        // The Wayland client library complains of the missing runtime folder; X11 works, so that is not
        // shown.
        {"stale WAYLAND_DISPLAY, no XDG_RUNTIME_DIR, X display",
         {{"WAYLAND_DISPLAY", "yardloop-gone"},
          {"XDG_SESSION_TYPE", "wayland"},
          {"XDG_RUNTIME_DIR", nullptr}},
         true,
         "",
         nullptr},
        // No session type: GLFW 3.4 probes Wayland itself, and the client library's complaint comes
        // during a start that succeeds at once on X11, so it is shown.
        {"stale WAYLAND_DISPLAY, no XDG_SESSION_TYPE, no XDG_RUNTIME_DIR, X display",
         {{"WAYLAND_DISPLAY", "yardloop-gone"}, {"XDG_SESSION_TYPE", nullptr}, {"XDG_RUNTIME_DIR", nullptr}},
         true,
         "",
         "XDG_RUNTIME_DIR"},
        {"stale WAYLAND_DISPLAY, no X display",
         {{"WAYLAND_DISPLAY", "yardloop-gone"},
          {"XDG_SESSION_TYPE", "wayland"},
          {"XDG_RUNTIME_DIR", runtime.c_str()},
          {"DISPLAY", nullptr}},
         false,
         no_glfw,
         nullptr},
        {"stale WAYLAND_DISPLAY, X display at nothing",
         {{"WAYLAND_DISPLAY", "yardloop-gone"},
          {"XDG_SESSION_TYPE", "wayland"},
          {"XDG_RUNTIME_DIR", runtime.c_str()},
          {"DISPLAY", ":987"}},
         false,
         no_glfw,
         nullptr},
        // Neither starts: what the Wayland attempt said is shown before the program's own line.
        {"stale WAYLAND_DISPLAY, no XDG_RUNTIME_DIR, X display at nothing",
         {{"WAYLAND_DISPLAY", "yardloop-gone"},
          {"XDG_SESSION_TYPE", "wayland"},
          {"XDG_RUNTIME_DIR", nullptr},
          {"DISPLAY", ":987"}},
         false,
         no_glfw,
         "XDG_RUNTIME_DIR"},
    };
    struct stat st;
    ASSERT_NE(stat("/tmp/.X11-unix/X987", &st), 0) << "display :987 exists";
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildRun run = create_window_in_child(c.env, report_platform);
        if (c.window) {
            EXPECT_EQ(lines_starting(run.out, "platform "), std::vector<std::string>{"platform x11"})
                << run.out;
            // The one line the probe wrote, and nothing else.
            const std::vector<std::string> err = lines_of(run.err);
            if (c.err_has && running_glfw34())
                EXPECT_TRUE(err.size() == 1 && err[0].find(c.err_has) != std::string::npos)
                    << "standard error:\n"
                    << run.err;
            else
                EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(lines_starting(run.out, "no window"), std::vector<std::string>{"no window"}) << run.out;
            const std::string ends(c.err_ends);
            ASSERT_GE(run.err.size(), ends.size()) << run.err;
            EXPECT_EQ(run.err.substr(run.err.size() - ends.size()), ends) << run.err;
#ifdef GLFW_PLATFORM
            if (c.err_has)
                EXPECT_NE(run.err.find(c.err_has), std::string::npos) << run.err;
            else
                EXPECT_EQ(run.err, ends);
#endif
        }
    }
}

#endif

} // namespace
