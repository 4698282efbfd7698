// CreateWindow on the real GLFW and driver: the 4.1 core context first, the fallbacks when the
// driver offers less, OpenGL ES 3.0 where those could not build the shaders; the window's name for the
// desktop; X11 when Wayland cannot be had; GLFW's reason when no window opens. Each case runs in a
// child process of its own, with its own environment, on the X server named by DISPLAY.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/utils.h"
#include "tests/support/emulation.h"
#include "tests/support/mesa_caps.h"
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

const Caps kUncapped = {nullptr, nullptr, nullptr};
const Caps kPiClass = {"3.1", "140", "3.1"}; // Raspberry Pi 4 and 5 (v3d), Mali under Panfrost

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

// The context the window got: its version, its API or profile, and whether the shipped shaders build
// on it as the program builds them.
void report_context(GLFWwindow* window)
{
    printf("version %d\n", 10 * glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MAJOR) +
                               glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MINOR));
    if (glfwGetWindowAttrib(window, GLFW_CLIENT_API) == GLFW_OPENGL_ES_API) {
        printf("context OpenGL ES\n");
    } else {
        GLint mask = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        printf("context profile %s forward-compatible %d\n",
               mask & GL_CONTEXT_CORE_PROFILE_BIT            ? "core"
               : mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT ? "compatibility"
                                                             : "none",
               glfwGetWindowAttrib(window, GLFW_OPENGL_FORWARD_COMPAT));
    }
    ShaderEntry shaders[] = {{GL_VERTEX_SHADER, "../default.vert", 0},
                             {GL_FRAGMENT_SHADER, "../default.frag", 0},
                             {GL_NONE, nullptr, 0}};
    printf("shader program %s\n", LoadShaders(shaders) != 0 ? "built" : "not built");
}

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

// Makes /tmp read-only for this process alone, in a mount namespace of its own whose mounts reach no
// other (as root, or in a user namespace of its own), so that no temporary file can be made there.
// Returns "" or why it could not.
std::string read_only_tmp()
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("no mount namespace of its own: ") + strerror(errno);
        // Root inside, on the same files as before: a mapping of this user alone.
        const std::string maps[][2] = {{"/proc/self/setgroups", "deny"},
                                       {"/proc/self/uid_map", "0 " + std::to_string(uid) + " 1"},
                                       {"/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"}};
        for (const auto& m : maps) {
            FILE* f = fopen(m[0].c_str(), "w");
            if (!f || fputs(m[1].c_str(), f) < 0 || fclose(f) != 0)
                return "cannot write " + m[0];
        }
    } else if (mount(nullptr, "/tmp", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 &&
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        // The mount that /tmp lies in must not pass the mount below on to the system's namespace.
        return std::string("cannot make the mounts private: ") + strerror(errno);
    }
    // /tmp again on itself, then read-only, with the flags the mount it comes from is locked with.
    struct statvfs st;
    if (statvfs("/tmp", &st) != 0 || mount("/tmp", "/tmp", nullptr, MS_BIND, nullptr) != 0)
        return std::string("cannot bind /tmp: ") + strerror(errno);
    const unsigned long locked = (st.f_flag & ST_NOSUID ? MS_NOSUID : 0) |
                                 (st.f_flag & ST_NODEV ? MS_NODEV : 0) |
                                 (st.f_flag & ST_NOEXEC ? MS_NOEXEC : 0);
    if (mount(nullptr, "/tmp", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | locked, nullptr) != 0)
        return std::string("cannot make /tmp read-only: ") + strerror(errno);
    return "";
}
#endif

// The child: this test program started again with YARDLOOP_WINDOW_CHILD naming its report, which
// makes the window and reports on it here, before main, and ends. Windows has no fork, so this one
// way serves every system; there only the context is asked for, the other reports being X11's. With
// YARDLOOP_WINDOW_CHILD_READ_ONLY_TMP set, /tmp is made read-only first, and the child says whether
// a temporary file can still be made.
const bool window_child = [] {
    const char* report = getenv("YARDLOOP_WINDOW_CHILD");
    if (!report)
        return false;
#ifndef _WIN32
    if (getenv("YARDLOOP_WINDOW_CHILD_READ_ONLY_TMP")) {
        const std::string failed = read_only_tmp();
        if (!failed.empty()) {
            printf("no read-only /tmp: %s\n", failed.c_str());
            fflush(stdout);
            _exit(0);
        }
        FILE* scratch = tmpfile();
        printf("tmpfile %s\n", scratch ? "made" : "refused");
        if (scratch)
            fclose(scratch);
    }
#endif
    glfwSetErrorCallback(print_glfw_error);
    GLFWwindow* window = CreateWindow("window test");
    const std::string asked(report);
    if (!window)
        printf("no window: %s", GlfwFailureLine().c_str());
    else if (asked == "context")
        report_context(window);
#ifndef _WIN32
    else if (asked == "platform")
        report_platform(window);
    else if (asked == "x11-names")
        report_x11_names(window);
#endif
    fflush(stdout);
    glfwTerminate();
    fflush(stderr);
    _exit(0);
}();

// This test program's own file.
std::string this_program()
{
#ifdef _WIN32
    return _pgmptr;
#else
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : "/proc/self/exe";
#endif
}

// In a child process with its environment changed: CreateWindow("window test"), then the report
// named (context, platform, x11-names), or "no window: " and GLFW's reason when none was made.
ChildRun create_window_in_child(const EnvChanges& env, const char* report)
{
    EnvChanges changes = env;
    changes.emplace_back("YARDLOOP_WINDOW_CHILD", report);
    std::vector<std::string> argv = emulator();
    argv.push_back(this_program());
    const Captured c = run_captured(argv, environment(changes), 2 * patience());
    ChildRun run{lf_line_ends(c.out), lf_line_ends(c.err)};
    if (c.status != 0)
        run.out +=
            "child ended with status " + std::to_string(c.status) + " (-1: still running at the timeout)\n";
    return run;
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
    Caps caps;                     // what the driver offers
    std::vector<GlfwError> errors; // GLFW's reports, in order
    int lowest, highest;           // the context's version, ten times major plus minor
    std::string context;           // its API, or its profile and flags
    const char* version_line;      // how the start-up line begins that names it
    bool shaders;                  // whether the shipped shaders build on it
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
    // The first two attempts' refusals where 4.1 cannot be had: the driver's, then GLFW's own (the
    // second attempt asks for a core forward-compatible context without a version, and GLFW
    // refuses a profile below 3.2).
    const std::vector<GlfwError> no_41 = {{GLFW_VERSION_UNAVAILABLE, "Failed to create"},
                                          {GLFW_INVALID_VALUE, "profiles"}};
    std::vector<GlfwError> no_es3 = no_41;
    no_es3.push_back({GLFW_VERSION_UNAVAILABLE, "Failed to create"});
    const WindowCase cases[] = {
        // The first attempt gets what it asks for.
        {"driver offers 4.1 core or more",
         kUncapped,
         {},
         41,
         46,
         "context profile core forward-compatible 1",
         "OpenGL version supported 4.",
         true},
        // The third, on GLFW's defaults, gets 4.0, whose GLSL (the driver's own, 4.50) still builds the
        // shaders: that context is kept.
        {"driver offers at most 4.0, with its own GLSL",
         {"4.0", nullptr, nullptr},
         no_41,
         40,
         40,
         "context profile compatibility forward-compatible 0",
         "OpenGL version supported 4.0",
         true},
        // GLFW's defaults would give desktop 3.1 with GLSL 1.40: OpenGL ES 3.0 is asked for instead,
        // and the driver gives ES 3.1.
        {"Pi-class: desktop 3.1 with GLSL 1.40, ES 3.1", kPiClass, no_41, 31, 31, "context OpenGL ES",
         "OpenGL version supported OpenGL ES 3.1 ", true},
        {"older Mesa: desktop 2.1 with GLSL 1.20, ES 3.1",
         {"2.1", "120", "3.1"},
         no_41,
         31,
         31,
         "context OpenGL ES",
         "OpenGL version supported OpenGL ES 3.1 ",
         true},
        // Neither 4.1 nor ES 3.0: GLFW's defaults as before, and the shaders cannot build there.
        {"ES 2.0 only: desktop 2.1 with GLSL 1.20, ES 2.0",
         {"2.1", "120", "2.0"},
         no_es3,
         21,
         21,
         "context profile none forward-compatible 0",
         "OpenGL version supported 2.1 ",
         false},
    };
    int checked = 0;
    for (const WindowCase& c : cases) {
#ifdef _WIN32
        // Under Wine, Mesa reads the environment of the Unix process, which a Windows child takes
        // from its parent's Unix process, not from the environment handed to CreateProcess: each
        // case runs in a test of its own (ctest), with MESA_GL_VERSION_OVERRIDE set on the test's
        // command, and here the case of that cap alone. Wine's WGL offers no OpenGL ES, so the
        // cases that need it are not run there.
        const char* cap = getenv("MESA_GL_VERSION_OVERRIDE");
        if ((cap == nullptr) != (c.caps.gl == nullptr) || (cap && std::string(cap) != c.caps.gl) ||
            c.caps.glsl)
            continue;
#endif
        ++checked;
        SCOPED_TRACE(c.name);
        const ChildRun run = create_window_in_child(on_x11(mesa(c.caps)), "context");
        const std::string& out = run.out;
        EXPECT_EQ(unexpected_errors(out, c.errors), "") << out;
        EXPECT_EQ(lines_starting(out, "context "), std::vector<std::string>{c.context}) << out;
        const std::vector<std::string> version = lines_starting(out, "version ");
        ASSERT_EQ(version.size(), 1u) << out;
        const int v = std::atoi(version[0].c_str() + 8);
        EXPECT_TRUE(v >= c.lowest && v <= c.highest) << version[0];

        // The window's context names its renderer, then its version.
        const std::vector<std::string> lines = lines_of(out);
        const std::vector<std::string> renderer = lines_starting(out, "Renderer: ");
        const std::vector<std::string> gl = lines_starting(out, c.version_line);
        ASSERT_EQ(renderer.size(), 1u) << out;
        ASSERT_EQ(gl.size(), 1u) << out;
        EXPECT_LT(std::find(lines.begin(), lines.end(), renderer[0]),
                  std::find(lines.begin(), lines.end(), gl[0]));

        // The shaders build as the program builds them; the refusals of the attempts that came before
        // the window are not shown (only the loader speaks, where they do not build).
        EXPECT_EQ(lines_starting(out, "shader program "),
                  std::vector<std::string>{c.shaders ? "shader program built" : "shader program not built"})
            << out;
        if (c.shaders)
            EXPECT_EQ(run.err, "");
        else
            EXPECT_EQ(run.err.rfind("Shader compilation failed:(../default.vert) ", 0), 0u) << run.err;
    }
    const char* cap = getenv("MESA_GL_VERSION_OVERRIDE");
    EXPECT_GT(checked, 0) << "no case for MESA_GL_VERSION_OVERRIDE=" << (cap ? cap : "(unset)");
}

#ifndef _WIN32

TEST(CreateWindow, TheWindowIsNamedYardloopForTheDesktop)
{
    // On X11 the class and instance name of the window; the fallback hints and the OpenGL ES window
    // carry them as well.
    const Caps caps[] = {kUncapped, {"4.0", nullptr, nullptr}, kPiClass};
    for (const Caps& cap : caps) {
        SCOPED_TRACE(cap.gl ? cap.gl : "driver's own version");
        const std::string out = create_window_in_child(on_x11(mesa(cap)), "x11-names").out;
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
    const char* reason;   // with no window, what GLFW's reason names ("": any reason at all)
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
         nullptr,
         nullptr},
        // The Wayland client library complains of the missing runtime folder; X11 works, so that is not
        // shown.
        {"stale WAYLAND_DISPLAY, no XDG_RUNTIME_DIR, X display",
         {{"WAYLAND_DISPLAY", "yardloop-gone"},
          {"XDG_SESSION_TYPE", "wayland"},
          {"XDG_RUNTIME_DIR", nullptr}},
         true,
         "",
         nullptr,
         nullptr},
        // No session type: GLFW 3.4 probes Wayland itself, and the client library's complaint comes
        // during a start that succeeds at once on X11, so it is shown.
        {"stale WAYLAND_DISPLAY, no XDG_SESSION_TYPE, no XDG_RUNTIME_DIR, X display",
         {{"WAYLAND_DISPLAY", "yardloop-gone"}, {"XDG_SESSION_TYPE", nullptr}, {"XDG_RUNTIME_DIR", nullptr}},
         true,
         "",
         "XDG_RUNTIME_DIR",
         nullptr},
        {"stale WAYLAND_DISPLAY, no X display",
         {{"WAYLAND_DISPLAY", "yardloop-gone"},
          {"XDG_SESSION_TYPE", "wayland"},
          {"XDG_RUNTIME_DIR", runtime.c_str()},
          {"DISPLAY", nullptr}},
         false,
         no_glfw,
         nullptr,
         ""},
        {"stale WAYLAND_DISPLAY, X display at nothing",
         {{"WAYLAND_DISPLAY", "yardloop-gone"},
          {"XDG_SESSION_TYPE", "wayland"},
          {"XDG_RUNTIME_DIR", runtime.c_str()},
          {"DISPLAY", ":987"}},
         false,
         no_glfw,
         nullptr,
         ":987"},
        // Neither starts: what the Wayland attempt said is shown before the program's own line.
        {"stale WAYLAND_DISPLAY, no XDG_RUNTIME_DIR, X display at nothing",
         {{"WAYLAND_DISPLAY", "yardloop-gone"},
          {"XDG_SESSION_TYPE", "wayland"},
          {"XDG_RUNTIME_DIR", nullptr},
          {"DISPLAY", ":987"}},
         false,
         no_glfw,
         "XDG_RUNTIME_DIR",
         ":987"},
    };
    struct stat st;
    ASSERT_NE(stat("/tmp/.X11-unix/X987", &st), 0) << "display :987 exists";
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildRun run = create_window_in_child(c.env, "platform");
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
            // GLFW's reason for the last failure is kept, for the program's message.
            const std::vector<std::string> none = lines_starting(run.out, "no window: ");
            ASSERT_EQ(none.size(), 1u) << run.out;
            EXPECT_GT(none[0].size(), strlen("no window: ")) << "no reason kept";
            EXPECT_NE(none[0].find(c.reason), std::string::npos) << none[0];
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

// A user who cannot write /tmp: GLFW 3.4's start holds standard error in a temporary file, which
// cannot be made there; the window opens all the same, and nothing is written in its place.
TEST(CreateWindow, WithoutATemporaryFileTheWindowStillOpens)
{
    if (!running_glfw34())
        GTEST_SKIP() << "standard error is held during GLFW 3.4's start alone; this GLFW is older";
    EnvChanges env = on_x11(mesa(kUncapped));
    env.emplace_back("YARDLOOP_WINDOW_CHILD_READ_ONLY_TMP", "1");
    const ChildRun run = create_window_in_child(env, "platform");
    if (run.out.rfind("no read-only /tmp: ", 0) == 0)
        GTEST_SKIP() << run.out;
    EXPECT_EQ(lines_starting(run.out, "tmpfile "), std::vector<std::string>{"tmpfile refused"}) << run.out;
    EXPECT_EQ(lines_starting(run.out, "platform "), std::vector<std::string>{"platform x11"}) << run.out;
    EXPECT_EQ(lines_starting(run.out, "child ended"), std::vector<std::string>{}) << run.out;
    EXPECT_EQ(run.err, "");
}

#endif

} // namespace
