// Window callbacks, keyboard controls, the orbit eye and the train's animation step.
#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>

void framebuffer_size_callback(GLFWwindow* window, int width, int height);
void mouse_callback(GLFWwindow* window, int button, int action, int mods);
void key_callback(GLFWwindow* window, int key, int scancode, int action, int mods);

// The key code of the key's label on the keyboard's layout, so that the key labelled A is GLFW_KEY_A
// wherever it sits: the code of the key's name (key_of_name) where GLFW has one, else key itself.
int label_key(int key, int scancode);

// The key code a key's name (UTF-8) stands for: a name of one ASCII character is that character's
// code, letters in upper case, as GLFW numbers the printable keys; any other name (a letter of another
// script, or with an accent) or none leaves key as it is, so such keys keep their place on a US keyboard.
int key_of_name(const char* name, int key);

// Places eye on its sphere around the centre from azimuth, elevation and radius.
void update_eye();

// Advances the running train to time now (seconds of the GLFW clock).
void animate_train(double now);
