// Window creation with its fallbacks, and the shader program loader.
#include "common/utils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "common/console.h"

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <unistd.h>
#endif

// GLFW's description of the last failure it reported since CreateWindow began (made on first use, so
// that it is there whenever CreateWindow runs), and the callback that was installed before
// CreateWindow's own, which still hears every report.
static std::string& LastGlfwError()
{
    static std::string last;
    return last;
}
static GLFWerrorfun earlier_error_callback = nullptr;

static void KeepGlfwError(int code, const char* description)
{
    LastGlfwError() = description ? description : "";
    if (earlier_error_callback)
        earlier_error_callback(code, description);
}

std::string GlfwFailureLine()
{
    return LastGlfwError().empty() ? "" : LastGlfwError() + "\n";
}

// The window code below this point and up to CreateWindow is the desktop's: GLFW 3.4 hints, the X11
// retry, the window's names and OpenGL ES where the desktop's OpenGL is too old. Emscripten's GLFW
// header is 3.2's, and Emscripten defines __unix__.
#ifndef __EMSCRIPTEN__

// GLFW 3.4's values of the hints below. A program built against older headers that runs on GLFW 3.4
// (a package built on an older release and installed on a newer one) passes them by value.
constexpr int kHintWaylandAppId = 0x00026001; // GLFW_WAYLAND_APP_ID
constexpr int kHintPlatform = 0x00050003;     // GLFW_PLATFORM
constexpr int kPlatformX11 = 0x00060004;      // GLFW_PLATFORM_X11
#ifdef GLFW_PLATFORM
static_assert(GLFW_WAYLAND_APP_ID == kHintWaylandAppId && GLFW_PLATFORM == kHintPlatform &&
                  GLFW_PLATFORM_X11 == kPlatformX11,
              "GLFW 3.4's hint values");
#endif

// Whether the GLFW library that runs, whatever the headers said, is 3.4 or later and knows them.
static bool RunningGlfw34()
{
    int major = 0, minor = 0, revision = 0;
    glfwGetVersion(&major, &minor, &revision);
    return major > 3 || (major == 3 && minor >= 4);
}

#ifdef __unix__
// Standard error sent to a scratch file while GLFW starts: HoldStderr keeps the real stream's
// descriptor in *saved, ReleaseStderr puts it back and, when asked, shows what was held.
static FILE* HoldStderr(int* saved)
{
    fflush(stderr);
    FILE* held = tmpfile();
    *saved = held ? dup(STDERR_FILENO) : -1;
    if (*saved >= 0)
        dup2(fileno(held), STDERR_FILENO);
    return held;
}

static void ReleaseStderr(FILE* held, int saved, bool show)
{
    if (saved >= 0) {
        fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        if (show) {
            rewind(held);
            char chunk[4096];
            size_t n;
            while ((n = fread(chunk, 1, sizeof chunk, held)) > 0)
                fwrite(chunk, 1, n, stderr);
            fflush(stderr);
        }
    }
    if (held)
        fclose(held);
}
#endif

// Starts GLFW on the platform it picks: Wayland where a compositor answers, else X11. When that
// fails and an X display is named (a stale WAYLAND_DISPLAY left by an ended session, say), it starts
// again on X11 alone; what the failed attempt wrote on stderr is shown only if X11 fails too.
static bool StartGlfw()
{
#ifdef __unix__
    const char* display = getenv("DISPLAY");
    if (!display || !*display || !RunningGlfw34())
        return glfwInit();
    int saved = -1;
    FILE* held = HoldStderr(&saved);
    if (glfwInit()) {
        ReleaseStderr(held, saved, true);
        return true;
    }
    glfwInitHint(kHintPlatform, kPlatformX11);
    const bool started = glfwInit();
    ReleaseStderr(held, saved, !started);
    return started;
#else
    return glfwInit();
#endif
}

// The name desktops tie the window to its desktop entry by: the Wayland app id and the X11 class,
// the desktop entry's name and AppStream id. glfwDefaultWindowHints clears them, so they are set
// again with every set of hints.
static void IdentityHints()
{
    if (RunningGlfw34())
        glfwWindowHintString(kHintWaylandAppId, YARDLOOP_APP_ID);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, YARDLOOP_APP_ID);
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, YARDLOOP_APP_ID);
}

// Whether a desktop context made with GLFW's defaults compiles the shaders' GLSL 4.10, asked of a
// hidden window made for the question and destroyed again.
static bool DefaultsCompileTheShaders()
{
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* probe = glfwCreateWindow(640, 480, "", nullptr, nullptr);
    if (!probe)
        return false;
    glfwMakeContextCurrent(probe);
    // "4.50", "1.40 ...": the major number and the two digits of the minor one.
    const char* glsl = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    int major = 0, minor = 0;
    const bool compiles = glsl && sscanf(glsl, "%d.%d", &major, &minor) == 2 && 100 * major + minor >= 410;
    glfwDestroyWindow(probe); // which leaves no context current
    return compiles;
}

// A window with an OpenGL ES 3.0 context where GLFW's defaults would give a desktop context that
// cannot compile the shaders (desktop 3.1 or 2.1 on boards without 4.1, or none at all); else null,
// and the defaults are asked for as before.
static GLFWwindow* EsWindowInstead(const char* title)
{
    if (DefaultsCompileTheShaders())
        return nullptr;
    glfwDefaultWindowHints();
    IdentityHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    return glfwCreateWindow(640, 480, title, nullptr, nullptr);
}
#else
// In a web page GLFW starts on the page's canvas, which has no names of its own, and its context is
// WebGL 2, OpenGL ES 3.0 already.
static bool StartGlfw()
{
    return glfwInit();
}

static void IdentityHints() {}

static GLFWwindow* EsWindowInstead(const char*)
{
    return nullptr;
}
#endif

GLFWwindow* CreateWindow(const char* title)
{
    // GLFW's reports are kept from here on, so that a window that cannot open can say why.
    LastGlfwError().clear();
    const GLFWerrorfun earlier = glfwSetErrorCallback(KeepGlfwError);
    if (earlier != KeepGlfwError)
        earlier_error_callback = earlier;
    if (!StartGlfw()) {
        ReportError("ERROR: could not start GLFW3\n");
        return nullptr;
    }

    // First ask for 4.1 core, then for any core forward-compatible context, then (unless OpenGL ES
    // 3.0 must stand in for a desktop context too old for the shaders) for anything.
    IdentityHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(640, 480, title, nullptr, nullptr);
    if (!window) {
        glfwDefaultWindowHints();
        IdentityHints();
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        window = glfwCreateWindow(640, 480, title, nullptr, nullptr);
    }
    if (!window)
        window = EsWindowInstead(title);
    if (!window) {
        glfwDefaultWindowHints();
        IdentityHints();
        window = glfwCreateWindow(640, 480, title, nullptr, nullptr);
    }
    if (!window)
        return nullptr;

    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    glewInit();

    printf("Renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    printf("OpenGL version supported %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return window;
}

// Reads a whole file into a new NUL-terminated buffer, or returns null when it cannot be read.
static GLchar* ReadShader(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return nullptr;

    // A failed size query counts as a file that cannot be opened.
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    if (size < 0 || size > 0x7fffffffL) {
        fclose(file);
        return nullptr;
    }

    // The NUL goes after the bytes actually read, so a short read hands over no stray bytes.
    GLchar* source = static_cast<GLchar*>(malloc(static_cast<size_t>(size) + 1));
    size_t got = fread(source, 1, static_cast<size_t>(size), file);
    fclose(file);
    source[got] = 0;
    return source;
}

std::string EsShaderSource(const std::string& source)
{
    if (source.compare(0, 8, "#version") != 0)
        return source;
    const size_t end = source.find('\n');
    const std::string rest = end == std::string::npos ? "" : source.substr(end + 1);
    return "#version 300 es\nprecision highp float;\n#line 2\n" + rest;
}

bool CurrentContextIsEs()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version && strncmp(version, "OpenGL ES", 9) == 0;
}

// Deletes every shader of the list and clears its name.
static void DeleteShaders(ShaderEntry* shaders)
{
    for (ShaderEntry* entry = shaders; entry->type != GL_NONE; ++entry) {
        glDeleteShader(entry->shader);
        entry->shader = 0;
    }
}

// Prints the info log of a shader or program, fetched with its two getters, after the heading on
// the standard error stream; a reported length of 0 gives an empty text.
static void PrintInfoLog(GLuint object, PFNGLGETSHADERIVPROC get_parameter, PFNGLGETSHADERINFOLOGPROC get_log,
                         const std::string& heading)
{
    GLint length = 0;
    get_parameter(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length with room for the terminating NUL; the text ends at the first NUL.
    std::string log(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    if (length > 0)
        get_log(object, length, &length, &log[0]);
    std::cerr << heading << log.c_str() << std::endl;
}

GLuint LoadShaders(ShaderEntry* shaders)
{
    if (shaders == nullptr)
        return 0;

    GLuint program = glCreateProgram();
    const bool es = CurrentContextIsEs();

    // Compile and attach each shader of the list in turn.
    for (ShaderEntry* entry = shaders; entry->type != GL_NONE; ++entry) {
        GLuint shader = glCreateShader(entry->type);
        entry->shader = shader;

        GLchar* source = ReadShader(entry->path);
        if (source == nullptr) {
            DeleteShaders(shaders);
            return 0;
        }
        // An OpenGL ES context compiles the shader's ES 3.0 form; any other, the file as it is.
        const std::string text = es ? EsShaderSource(source) : std::string(source);
        free(source);
        const GLchar* sources[] = {text.c_str()};
        glShaderSource(shader, 1, sources, nullptr);

        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (!compiled) {
            PrintInfoLog(shader, glGetShaderiv, glGetShaderInfoLog,
                         std::string("Shader compilation failed:(") + entry->path + ") ");
            return 0;
        }
        glAttachShader(program, shader);
    }

    // Link, then flag the shaders for deletion whatever the outcome.
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    DeleteShaders(shaders);
    if (linked)
        return program;

    PrintInfoLog(program, glGetProgramiv, glGetProgramInfoLog, "Shader linking failed: ");
    return 0;
}
