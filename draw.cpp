// The single draw call: one mesh in one solid colour with the current matrices.
#include "draw.h"

#include <glm/gtc/type_ptr.hpp>

#include "state.h"

void draw_color_obj(unsigned int obj, unsigned int color)
{
    glUseProgram(default_program);
    glUniformMatrix4fv(default_proj_mat_loc, 1, GL_FALSE, glm::value_ptr(proj_matrix));
    glUniformMatrix4fv(default_cam_mat_loc, 1, GL_FALSE, glm::value_ptr(camera_matrix));
    glUniformMatrix4fv(default_model_mat_loc, 1, GL_FALSE, glm::value_ptr(model_matrix));

    // Point the object's attributes at its positions and at the chosen colours.
    glBindVertexArray(VAOs[obj]);
    glBindBuffer(GL_ARRAY_BUFFER, ObjBuffers[obj][POSITIONS]);
    glVertexAttribPointer(default_vPos, posCoords, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(default_vPos);
    glBindBuffer(GL_ARRAY_BUFFER, ColorBuffers[color]);
    glVertexAttribPointer(default_vCol, colCoords, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(default_vCol);

    glDrawArrays(GL_TRIANGLES, 0, numVertices[obj]);
}
