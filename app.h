// The program's start-up once its window is open, and one pass of its frame loop.
#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>

// Framebuffer size, input handlers, buffers, shader program, GL state, orbit eye and clock.
void start_scene(GLFWwindow* window);

// One frame: view, clear, the scene, flush.
void display();

// Draw, take events, move the train, present.
void run_frame(GLFWwindow* window);
