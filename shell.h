// Window callbacks, keyboard controls, the orbit eye and the train's animation step.
#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>

void framebuffer_size_callback(GLFWwindow* window, int width, int height);
void mouse_callback(GLFWwindow* window, int button, int action, int mods);
void key_callback(GLFWwindow* window, int key, int scancode, int action, int mods);

// Places eye on its sphere around the centre from azimuth, elevation and radius.
void update_eye();

// Advances the running train to time now (seconds of the GLFW clock).
void animate_train(double now);
