// The scene's composition: track bed and block stack, train body and its six spoked wheels.
#include "scene.h"

#include <glm/gtc/matrix_transform.hpp>

#include "draw.h"
#include "state.h"

// The classic glTranslate, glScale and glRotate matrices; rotate takes degrees.
static glm::mat4 translate(float x, float y, float z)
{
    return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z));
}

static glm::mat4 translate(const glm::vec3& v)
{
    return glm::translate(glm::mat4(1.0f), v);
}

static glm::mat4 scale(float x, float y, float z)
{
    return glm::scale(glm::mat4(1.0f), glm::vec3(x, y, z));
}

static glm::mat4 rotate(float degrees, const glm::vec3& axis)
{
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), axis);
}

void render_scene()
{
    model_matrix = glm::mat4(1.0f);
    draw_tracks();
    draw_train();
    draw_wheels();
    draw_blocks();
}

void draw_tracks()
{
    // Ties: the counter is a float so every value is an exact integer from -10 to 10.
    glm::mat4 scale_matrix = scale(3.0f, 0.25f, 0.25f);
    glm::mat4 trans_matrix;
    for (float z = -10.0f; z <= 10.0f; z += 1.0f) {
        trans_matrix = translate(0.0f, -0.25f, z);
        model_matrix = trans_matrix * scale_matrix;
        draw_color_obj(CUBE, TIES);
    }

    // Two rails, the same bar either side of the centre line.
    trans_matrix = translate(-0.625f, -0.125f, 0.0f);
    scale_matrix = scale(0.25f, 0.25f, 22.0f);
    model_matrix = trans_matrix * scale_matrix;
    draw_color_obj(CUBE, RAILS);

    trans_matrix = translate(0.625f, -0.125f, 0.0f);
    model_matrix = trans_matrix * scale_matrix;
    draw_color_obj(CUBE, RAILS);
}

void draw_blocks()
{
    // Three cubes beyond the -z end of the track, each half the one below and resting on it.
    model_matrix = translate(0.0f, 1.625f, -12.5f) * scale(3.0f, 3.0f, 3.0f);
    draw_color_obj(CUBE, BOTTOM_BLOCK);
    model_matrix = translate(0.0f, 3.875f, -12.5f) * scale(1.5f, 1.5f, 1.5f);
    draw_color_obj(CUBE, MIDDLE_BLOCK);
    model_matrix = translate(0.0f, 5.0f, -12.5f) * scale(0.75f, 0.75f, 0.75f);
    draw_color_obj(CUBE, TOP_BLOCK);
}

void draw_train()
{
    glm::mat4 at_train = translate(train_pos);

    // Body, cab at the +z end, smokestack in the -z half, and the funnel upside down on it.
    model_matrix = at_train * translate(0.0f, 1.225f, 0.0f) * scale(1.0f, 1.5f, 4.0f);
    draw_color_obj(CUBE, BODY);
    model_matrix = at_train * translate(0.0f, 2.475f, 1.25f) * scale(1.0f, 1.0f, 1.5f);
    draw_color_obj(CUBE, CAB);
    model_matrix = at_train * translate(0.0f, 2.225f, -0.75f) * scale(0.25f, 0.5f, 0.25f);
    draw_color_obj(CYLINDER, STACK);
    model_matrix = at_train * translate(0.0f, 2.475f, -0.75f) * rotate(180.0f, glm::vec3(1.0f, 0.0f, 0.0f)) *
                   scale(0.5f, 0.5f, 0.5f);
    draw_color_obj(CONE, FUNNEL);
}

void draw_wheels()
{
    // Hubs either side of the body; the middle pair sits at 1.4 - 1.5 from the centre.
    const float dz[3] = {1.4f, -0.100000024f, -1.4f};
    const float side[2] = {0.65f, -0.65f};
    for (float x : side)
        for (float d : dz)
            draw_wheel(translate(x, 0.525f, train_pos.z + d));
}

void draw_wheel(glm::mat4 placement)
{
    const glm::vec3 x_axis(1.0f, 0.0f, 0.0f);
    glm::mat4 turn = rotate(wheel_ang, x_axis);

    // The rim: the torus stood upright with its axis along x.
    model_matrix = placement * turn * rotate(90.0f, glm::vec3(0.0f, 0.0f, 1.0f)) * scale(0.45f, 0.3f, 0.45f);
    draw_color_obj(TORUS, RIMS);

    // Three bars through the hub, 120 degrees apart, make six half-spokes.
    for (int i = 0; i < 3; ++i) {
        model_matrix = placement * turn * rotate(static_cast<float>(i) * 120.0f, x_axis) *
                       scale(0.060000002f, 0.9f, 0.060000002f);
        draw_color_obj(CUBE, SPOKES);
    }
}
