// Window creation with its fallbacks, and the shader program loader.
#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <string>

// One shader of a program: its stage, its source file and the shader name the loader fills in.
// A list of them ends at an entry whose type is 0 (GL_NONE).
struct ShaderEntry {
    GLenum type;
    const char* path;
    GLuint shader;
};

// Opens a 640x480 window with an OpenGL 4.1 core context (falling back to weaker hints, and to
// OpenGL ES 3.0 where the desktop context those give could not compile the shaders), makes it
// current and loads the GL entry points. Returns null when no window could be made.
GLFWwindow* CreateWindow(const char* title);

// GLFW's description of the last failure it reported during CreateWindow, as a line of its own, or
// "" when it reported none: why no window could be made.
std::string GlfwFailureLine();

// Whether the current context is OpenGL ES (WebGL 2 in a web page): its version string says so.
bool CurrentContextIsEs();

// Compiles and links the shaders of the list into one program, in their OpenGL ES 3.0 form
// (EsShaderSource) when the current context is OpenGL ES. Returns 0 on any failure.
GLuint LoadShaders(ShaderEntry* shaders);

// The shader source as OpenGL ES 3.0 (WebGL 2) takes it: a first line "#version ..." becomes
// "#version 300 es", a float precision line and "#line 2", so that a compile error still names the
// file's own line. A source that does not start with a #version line comes back unchanged.
std::string EsShaderSource(const std::string& source);
