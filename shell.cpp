// Window callbacks, keyboard controls, the orbit eye and the train's animation step.
#include "shell.h"

#include <cmath>

#include "state.h"

void framebuffer_size_callback(GLFWwindow*, int width, int height)
{
    glViewport(0, 0, width, height);
    ww = width;
    hh = height;
}

void mouse_callback(GLFWwindow*, int, int, int) {}

void update_eye()
{
    // Spherical to Cartesian in double precision; each component is rounded once.
    double a = glm::radians(static_cast<double>(azimuth));
    double e = glm::radians(static_cast<double>(elevation));
    double r = radius;
    eye = glm::vec3(static_cast<float>(r * std::sin(a) * std::sin(e)), static_cast<float>(r * std::cos(e)),
                    static_cast<float>(r * std::cos(a) * std::sin(e)));
}

int key_of_name(const char* name, int key)
{
    // One byte of UTF-8 is one ASCII character; a letter of another script takes two or more.
    if (name == nullptr || name[0] == '\0' || name[1] != '\0')
        return key;
    return name[0] >= 'a' && name[0] <= 'z' ? name[0] - 'a' + 'A' : name[0];
}

int label_key(int key, int scancode)
{
#ifdef __EMSCRIPTEN__
    // The browser's key codes are the labels already, and there GLFW has no key names.
    (void)scancode;
    return key;
#else
    // GLFW names only the printable keys; one that has no code of its own has no name either.
    if (key == GLFW_KEY_UNKNOWN)
        return key;
    return key_of_name(glfwGetKeyName(key, scancode), key);
#endif
}

void key_callback(GLFWwindow* window, int key, int scancode, int action, int)
{
    // Keys go by their labels, so the keys table holds on any layout (on a French one the A key
    // turns the view, not the key where a US keyboard has its A).
    key = label_key(key, scancode);

    // Esc closes the window from either view.
    if (key == GLFW_KEY_ESCAPE)
        glfwSetWindowShouldClose(window, GLFW_TRUE);

    // O and P pick the view on every action.
    if (key == GLFW_KEY_O)
        proj = ORBIT_VIEW;
    else if (key == GLFW_KEY_P)
        proj = RIDING_VIEW;

    // The orbit keys act only in the orbit view; the limits are tested in double on the float value.
    if (proj == ORBIT_VIEW) {
        if (key == GLFW_KEY_A) {
            azimuth = azimuth + daz;
            if (static_cast<double>(azimuth) > 360.0)
                azimuth = static_cast<float>(static_cast<double>(azimuth) - 360.0);
        } else if (key == GLFW_KEY_D) {
            azimuth = azimuth - daz;
            if (static_cast<double>(azimuth) < 0.0)
                azimuth = static_cast<float>(static_cast<double>(azimuth) + 360.0);
        }

        if (key == GLFW_KEY_W) {
            elevation = elevation + del;
            if (static_cast<double>(elevation) > 180.0)
                elevation = 179.0f;
        } else if (key == GLFW_KEY_S) {
            elevation = elevation - del;
            if (static_cast<double>(elevation) < 0.0)
                elevation = 1.0f;
        }

        if (key == GLFW_KEY_X) {
            radius = radius + dr;
        } else if (key == GLFW_KEY_Z) {
            radius = radius - dr;
            if (radius < min_radius)
                radius = min_radius;
        }

        update_eye();
    }

    // The space bar starts, pauses and resumes the train, on press only.
    if (key == GLFW_KEY_SPACE && action == GLFW_PRESS) {
        animate = !animate;
        if (animate)
            elTime = glfwGetTime();
    }
}

void animate_train(double now)
{
    // Move by direction x elapsed time x speed in double; store the position as float.
    float z = static_cast<float>(static_cast<double>(train_dir) * (now - elTime) * speed +
                                 static_cast<double>(train_pos.z));

    // The wheels turn with the distance from the origin: radius 0.5, and 57.295826 is 180 / 3.14159
    // in single precision (pi cut to six figures), a little above 180 / pi = 57.29578.
    wheel_ang = z / 0.5f * 57.295826f;

    // Past an end of the run the train is placed just inside, stops and turns round.
    if (z < -9.0f) {
        z = -8.9f;
        animate = false;
        train_dir = -train_dir;
    } else if (z > 9.0f) {
        z = 8.9f;
        animate = false;
        train_dir = -train_dir;
    }
    train_pos.z = z;
    elTime = now;
}
