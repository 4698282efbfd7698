// The single draw call on a real context: every triangle of the object it names, in its colour buffer's
// colour.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "app.h"
#include "draw.h"
#include "state.h"
#include "tests/support/colours.h"
#include "tests/support/gl_context.h"

namespace {

// Triangles that reached primitive assembly while f ran, counted by the GL itself.
template <class F> GLuint triangles_drawn(F f)
{
    GLuint query = 0, count = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    f();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return count;
}

class DrawTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!gl_window())
            return;
        testing::internal::CaptureStdout();
        start_scene(gl_window());
        testing::internal::GetCapturedStdout();
    }
    void SetUp() override
    {
        ASSERT_NE(gl_window(), nullptr) << "no OpenGL 4.1 core context";
        ASSERT_NE(default_program, 0u) << "the shipped shaders did not build";
        // The picture is the view plane itself, x and y from -1 to 1.
        proj_matrix = glm::mat4(1.0f);
        camera_matrix = glm::mat4(1.0f);
        glViewport(0, 0, ww, hh);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

// Each object with a colour buffer sized for it, filling most of the picture.
struct DrawCase {
    const char* what;
    unsigned obj;
    unsigned color;
    Rgb colour;
};

TEST_F(DrawTest, EachDrawIsTheWholeObject)
{
    const DrawCase cases[] = {
        {"cube with the ties' colour", CUBE, TIES, tie_red},
        {"cylinder with the stack's colour", CYLINDER, STACK, yellow},
        {"cone with the funnel's colour", CONE, FUNNEL, yellow},
        {"torus with the rims' colour", TORUS, RIMS, black},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.obj != CUBE) {
            ASSERT_GT(numVertices[c.obj], numVertices[CUBE]) << "too few vertices to tell from the cube's";
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Axis towards the viewer, so the torus shows as a ring round the centre.
        model_matrix = glm::rotate(glm::scale(glm::mat4(1.0f), glm::vec3(0.8f)), glm::radians(90.0f),
                                   glm::vec3(1.0f, 0.0f, 0.0f));
        const GLuint drawn = triangles_drawn([&] { draw_color_obj(c.obj, c.color); });
        EXPECT_EQ(drawn, static_cast<GLuint>(numVertices[c.obj] / 3));

        // All the way round the centre, the picture shows its colour: on the ring's middle line for
        // the torus, well inside the outline for the others.
        Frame f = read_frame(ww, hh);
        const float reach = c.obj == TORUS ? 0.7f : 0.24f;
        for (int step = 0; step < 12; ++step) {
            const float a = glm::radians(30.0f * static_cast<float>(step));
            const int x = static_cast<int>((1.0f + reach * std::cos(a)) * 0.5f * static_cast<float>(ww));
            const int y = static_cast<int>((1.0f + reach * std::sin(a)) * 0.5f * static_cast<float>(hh));
            EXPECT_TRUE(near(f.at(x, y), c.colour))
                << "pixel " << x << ", " << y << " is " << show(f.at(x, y)) << " at " << 30 * step
                << " degrees round the centre";
        }
    }
}

TEST_F(DrawTest, AFrameDrawsEveryTriangleOfItsFiftyFourPieces)
{
    // 46 cubes (ties, rails, body, cab, spokes, blocks), the stack, the funnel and six rims.
    const GLuint cube = numVertices[CUBE] / 3, cylinder = numVertices[CYLINDER] / 3,
                 cone = numVertices[CONE] / 3, torus = numVertices[TORUS] / 3;
    proj = ORBIT_VIEW;
    EXPECT_EQ(triangles_drawn(display), 46 * cube + cylinder + cone + 6 * torus);
}

} // namespace
