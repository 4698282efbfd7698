// The shader program the scene is drawn with, and one frame: view, clear, the scene, flush.
#pragma once

// Builds default_program from the two shader files and looks up its five locations.
void build_program();

void display();
