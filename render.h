// One frame: projection and camera for the view, clear, the scene, flush.
#pragma once

void display();
