// One frame: projection and camera for the view, clear, the scene, flush.
#include "render.h"

#include "scene.h"
#include "state.h"
#include "view.h"

void display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set_view();
    render_scene();
    glFlush();
}
