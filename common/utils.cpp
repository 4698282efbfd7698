// Window creation with its fallbacks, and the shader program loader.
#include "common/utils.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

GLFWwindow* CreateWindow(const char* title)
{
    if (!glfwInit()) {
        fprintf(stderr, "ERROR: could not start GLFW3\n");
        return nullptr;
    }

    // First ask for 4.1 core, then for any core forward-compatible context, then for anything.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(640, 480, title, nullptr, nullptr);
    if (!window) {
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        window = glfwCreateWindow(640, 480, title, nullptr, nullptr);
    }
    if (!window) {
        glfwDefaultWindowHints();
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
    GLchar* log = static_cast<GLchar*>(calloc(static_cast<size_t>(length > 0 ? length : 0) + 1, 1));
    if (length > 0)
        get_log(object, length, &length, log);
    std::cerr << heading << log << std::endl;
    free(log);
}

GLuint LoadShaders(ShaderEntry* shaders)
{
    if (shaders == nullptr)
        return 0;

    GLuint program = glCreateProgram();

    // Compile and attach each shader of the list in turn.
    for (ShaderEntry* entry = shaders; entry->type != GL_NONE; ++entry) {
        GLuint shader = glCreateShader(entry->type);
        entry->shader = shader;

        GLchar* source = ReadShader(entry->path);
        if (source == nullptr) {
            DeleteShaders(shaders);
            return 0;
        }
        const GLchar* sources[] = {source};
        glShaderSource(shader, 1, sources, nullptr);
        free(source);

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
