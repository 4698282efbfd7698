// The program's start-up once its window is open, and one pass of its frame loop.
#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>

// Framebuffer size, input handlers, buffers, shader program, GL state, orbit eye and clock.
void start_scene(GLFWwindow* window);

// The two attribute and three uniform locations of program into their globals; -1 for program 0.
void look_up_locations(GLuint program);

// One frame: view, clear, the scene, flush.
void display();

// Draw, take events, move the train, present.
void run_frame(GLFWwindow* window);
