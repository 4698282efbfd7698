// One hidden 640x480 window on X11 with a current OpenGL 4.1 core context per test binary, and frame
// reading.
// The scene is started on it with the program's own start_scene (app.h).
#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdint>
#include <cstdio>
#include <vector>

// Starts GLFW on X11, the windowing system of the GL tests, whatever the session around them: a
// hidden window's frames are read back from its default framebuffer, which X11 keeps for it.
inline bool start_glfw_on_x11()
{
#ifdef GLFW_PLATFORM
    glfwInitHint(GLFW_PLATFORM, GLFW_PLATFORM_X11);
#endif
    return glfwInit();
}

// Opens the window on first use and keeps it for the life of the process; null when it cannot.
inline GLFWwindow* gl_window()
{
    static GLFWwindow* window = [] {
        GLFWwindow* w = nullptr;
        if (!start_glfw_on_x11()) {
            fprintf(stderr, "gl_window: glfwInit failed on X11 (is DISPLAY set?)\n");
            return w;
        }
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        w = glfwCreateWindow(640, 480, "yardloop test", nullptr, nullptr);
        if (!w) {
            fprintf(stderr, "gl_window: no window with an OpenGL 4.1 core context\n");
            return w;
        }
        glfwMakeContextCurrent(w);
        glewExperimental = GL_TRUE;
        glewInit();
        // The loader's probing may leave an error flag behind; start from a clean one.
        while (glGetError() != GL_NO_ERROR) {
        }
        return w;
    }();
    return window;
}

// An RGBA rectangle read back from the bound read framebuffer, bottom row first; at() takes
// framebuffer coordinates.
struct Frame {
    int x0 = 0;
    int y0 = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool contains(int x, int y) const { return x >= x0 && y >= y0 && x < x0 + width && y < y0 + height; }
    const uint8_t* at(int x, int y) const
    {
        return &rgba[(static_cast<size_t>(y - y0) * width + static_cast<size_t>(x - x0)) * 4];
    }
};

inline Frame read_frame(int width, int height, int x0 = 0, int y0 = 0)
{
    Frame f;
    f.x0 = x0;
    f.y0 = y0;
    f.width = width;
    f.height = height;
    f.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
    return f;
}
