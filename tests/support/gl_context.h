// One hidden 640x480 window on X11 with the program's OpenGL context per test or benchmark binary, and
// frame reading. The scene is started on it with the program's own start_scene (app.h).
#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include "common/utils.h"
#include "tests/support/colours.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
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

// Opens the window on X11 on first use, through the program's own CreateWindow, and keeps it for the life of
// the process; null when it cannot. The hint to hide it is set after glfwInit, which CreateWindow's own
// call then leaves alone; its fallbacks start again from the default hints, so whichever attempt made
// the window, it is hidden before its first frame.
inline GLFWwindow* gl_window()
{
    static GLFWwindow* window = [] {
        if (!start_glfw_on_x11()) {
            fprintf(stderr, "gl_window: glfwInit failed on X11 (is DISPLAY set?)\n");
            return static_cast<GLFWwindow*>(nullptr);
        }
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        GLFWwindow* w = CreateWindow("yardloop test");
        if (!w) {
            fprintf(stderr, "gl_window: CreateWindow opened no window\n");
            return w;
        }
        if (glfwGetWindowAttrib(w, GLFW_VISIBLE))
            glfwHideWindow(w);
        // A run that names the context it must get (a CI stage under a capped driver) gets no other.
        const char* expected = getenv("YARDLOOP_EXPECT_GL_VERSION");
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (expected && std::string(version ? version : "").rfind(expected, 0) != 0) {
            fprintf(stderr, "gl_window: OpenGL version %s, not %s... as YARDLOOP_EXPECT_GL_VERSION says\n",
                    version ? version : "(none)", expected);
            return static_cast<GLFWwindow*>(nullptr);
        }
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
    Rgb at(int x, int y) const
    {
        const uint8_t* p = &rgba[(static_cast<size_t>(y - y0) * width + static_cast<size_t>(x - x0)) * 4];
        return {p[0], p[1], p[2]};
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
