// The scene draw by draw: the 54 draws of a frame, recorded, against matrices built here by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "scene.h"
#include "state.h"

namespace {

struct Draw {
    unsigned obj;
    unsigned color;
    glm::mat4 model;
};
std::vector<Draw> recorded;

} // namespace

// Stands in for the real draw call, which lives in a library this test does not link.
void draw_color_obj(unsigned int obj, unsigned int color)
{
    recorded.push_back({obj, color, model_matrix});
}

namespace {

using dmat4 = glm::dmat4;

// The classic glTranslate, glScale and glRotate (degrees, about a coordinate axis), in double.
dmat4 T(double x, double y, double z)
{
    dmat4 m(1.0);
    m[3] = glm::dvec4(x, y, z, 1.0);
    return m;
}

dmat4 S(double x, double y, double z)
{
    dmat4 m(1.0);
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
    return m;
}

dmat4 Rx(double deg)
{
    double a = deg * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
    dmat4 m(1.0);
    m[1][1] = c;
    m[1][2] = s;
    m[2][1] = -s;
    m[2][2] = c;
    return m;
}

dmat4 Rz(double deg)
{
    double a = deg * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
    dmat4 m(1.0);
    m[0][0] = c;
    m[0][1] = s;
    m[1][0] = -s;
    m[1][1] = c;
    return m;
}

struct Expected {
    std::string what;
    unsigned obj;
    unsigned color;
    dmat4 model;
};

// The frame as the scene is meant to be: track bed, train, wheels, blocks.
std::vector<Expected> expected_frame(float train_z, float wheel)
{
    std::vector<Expected> e;
    for (int k = -10; k <= 10; ++k)
        e.push_back({"tie " + std::to_string(k), 0, 0, T(0, -0.25, k) * S(3, 0.25, 0.25)});
    e.push_back({"rail -x", 0, 1, T(-0.625, -0.125, 0) * S(0.25, 0.25, 22)});
    e.push_back({"rail +x", 0, 1, T(0.625, -0.125, 0) * S(0.25, 0.25, 22)});

    const dmat4 at = T(0, 0, train_z);
    e.push_back({"body", 0, 2, at * T(0, 1.225f, 0) * S(1, 1.5, 4)});
    e.push_back({"cab", 0, 3, at * T(0, 2.475f, 1.25) * S(1, 1, 1.5)});
    e.push_back({"smokestack", 1, 4, at * T(0, 2.225f, -0.75) * S(0.25, 0.5, 0.25)});
    e.push_back({"funnel", 2, 5, at * T(0, 2.475f, -0.75) * Rx(180) * S(0.5, 0.5, 0.5)});

    const float xs[] = {0.65f, -0.65f};
    const float dzs[] = {1.4f, -0.100000024f, -1.4f};
    for (float x : xs)
        for (float dz : dzs) {
            std::string name = "wheel x " + std::to_string(x) + " dz " + std::to_string(dz);
            dmat4 hub = T(x, 0.525f, static_cast<float>(train_z + dz));
            e.push_back({name + " rim", 3, 6, hub * Rx(wheel) * Rz(90) * S(0.45f, 0.3f, 0.45f)});
            for (int i = 0; i < 3; ++i)
                e.push_back({name + " spoke " + std::to_string(i), 0, 7,
                             hub * Rx(wheel) * Rx(120.0 * i) * S(0.060000002f, 0.9f, 0.060000002f)});
        }

    e.push_back({"bottom block", 0, 8, T(0, 1.625, -12.5) * S(3, 3, 3)});
    e.push_back({"middle block", 0, 9, T(0, 3.875, -12.5) * S(1.5, 1.5, 1.5)});
    e.push_back({"top block", 0, 10, T(0, 5, -12.5) * S(0.75, 0.75, 0.75)});
    return e;
}

std::vector<Draw> record_frame(float train_z, float wheel)
{
    train_pos = glm::vec3(0.0f, 0.0f, train_z);
    wheel_ang = wheel;
    recorded.clear();
    render_scene();
    return recorded;
}

glm::vec3 apply(const glm::mat4& m, glm::vec3 p)
{
    return glm::vec3(m * glm::vec4(p, 1.0f));
}

TEST(SceneTest, FiftyFourDrawsInOrderWithTheirMatrices)
{
    const float positions[] = {0.0f, -3.7f, 8.9f, -8.9f};
    const float angles[] = {0.0f, 37.0f, -100.0f};
    for (float z : positions)
        for (float w : angles) {
            SCOPED_TRACE("train z " + std::to_string(z) + ", wheel_ang " + std::to_string(w));
            std::vector<Draw> got = record_frame(z, w);
            std::vector<Expected> want = expected_frame(z, w);
            ASSERT_EQ(got.size(), 54u);
            ASSERT_EQ(want.size(), 54u);
            for (size_t i = 0; i < want.size(); ++i) {
                SCOPED_TRACE("draw " + std::to_string(i) + ": " + want[i].what);
                EXPECT_EQ(got[i].obj, want[i].obj);
                EXPECT_EQ(got[i].color, want[i].color);
                for (int c = 0; c < 4; ++c)
                    for (int r = 0; r < 4; ++r)
                        EXPECT_NEAR(got[i].model[c][r], want[i].model[c][r],
                                    1e-6 * std::fmax(1.0, std::fabs(want[i].model[c][r])))
                            << "m[" << c << "][" << r << "]";
            }
        }
}

TEST(SceneTest, TrackBedAndBlocksStayPutWhileTheTrainMoves)
{
    std::vector<Draw> home = record_frame(0.0f, 0.0f);
    std::vector<Draw> away = record_frame(-3.7f, 37.0f);
    ASSERT_EQ(home.size(), 54u);
    ASSERT_EQ(away.size(), 54u);
    for (size_t i : {0u, 10u, 20u, 21u, 22u, 51u, 52u, 53u})
        EXPECT_EQ(home[i].model, away[i].model) << "draw " << i;

    // Body, cab, smokestack and funnel move by exactly the train's shift along z, and by nothing else.
    for (size_t i = 23; i < 27; ++i) {
        glm::mat4 shifted = home[i].model;
        shifted[3][2] += -3.7f;
        EXPECT_EQ(away[i].model, shifted) << "draw " << i;
    }
}

TEST(SceneTest, GeometricFactsOfThePieces)
{
    std::vector<Draw> d = record_frame(0.0f, 0.0f);
    ASSERT_EQ(d.size(), 54u);
    const glm::vec3 o(0.0f);

    // Ties from z -10 to 10, both included, their tops at -0.125.
    EXPECT_EQ(apply(d[0].model, o), glm::vec3(0.0f, -0.25f, -10.0f));
    EXPECT_EQ(apply(d[20].model, o), glm::vec3(0.0f, -0.25f, 10.0f));
    EXPECT_EQ(apply(d[0].model, glm::vec3(0.5f)).y, -0.125f);
    // Rails run from -11 to 11.
    EXPECT_EQ(apply(d[21].model, glm::vec3(0.5f)), glm::vec3(-0.5f, 0.0f, 11.0f));
    EXPECT_EQ(apply(d[22].model, glm::vec3(-0.5f)), glm::vec3(0.5f, -0.25f, -11.0f));

    // Body x from -0.5 to 0.5 and z from -2 to 2; the cab stands on it, flush at +z.
    EXPECT_EQ(apply(d[23].model, glm::vec3(0.5f)), glm::vec3(0.5f, 1.975f, 2.0f));
    EXPECT_EQ(apply(d[23].model, glm::vec3(-0.5f)).z, -2.0f);
    EXPECT_NEAR(apply(d[24].model, glm::vec3(-0.5f)).y, 1.975f, 1e-6);
    EXPECT_EQ(apply(d[24].model, glm::vec3(0.5f)).z, 2.0f);
    // Smokestack top at 2.475; the funnel's apex (the cone's top, turned over) down at 2.225.
    EXPECT_NEAR(apply(d[25].model, glm::vec3(0.0f, 0.5f, 0.0f)).y, 2.475f, 1e-6);
    glm::vec3 apex = apply(d[26].model, glm::vec3(0.0f, 0.5f, 0.0f));
    EXPECT_NEAR(apex.y, 2.225f, 1e-6);
    EXPECT_NEAR(apex.z, -0.75f, 1e-6);
    EXPECT_NEAR(apply(d[26].model, glm::vec3(0.0f, -0.5f, 0.0f)).y, 2.725f, 1e-6);

    // Wheel hubs: a rim and three spokes each, the hubs at 1.4, 1.4 - 1.5 and -1.4 from the train.
    volatile float a = 1.4f, b = 1.5f;
    const float middle = a - b;
    EXPECT_EQ(middle, -0.100000024f);
    const float hub_z[] = {1.4f, middle, -1.4f, 1.4f, middle, -1.4f};
    for (int w = 0; w < 6; ++w) {
        SCOPED_TRACE("wheel " + std::to_string(w));
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(apply(d[27 + 4 * w + p].model, o), glm::vec3(w < 3 ? 0.65f : -0.65f, 0.525f, hub_z[w]));
        // At wheel_ang 0 the first bar stands upright, its tip 0.45 above the hub.
        glm::vec3 tip = apply(d[28 + 4 * w].model, glm::vec3(0.0f, 0.5f, 0.0f));
        EXPECT_NEAR(tip.y, 0.975f, 1e-6);
        EXPECT_NEAR(tip.z, hub_z[w], 1e-6);
    }
    // The rim stands upright: the torus's axis (its y) now runs along x.
    glm::vec3 axis = glm::vec3(d[27].model * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(std::fabs(axis.x), 0.3f, 1e-6);
    EXPECT_NEAR(axis.y, 0.0f, 1e-6);
    EXPECT_NEAR(axis.z, 0.0f, 1e-6);

    // The bottom block's face towards the track lies at z -11, its underside at 0.125.
    EXPECT_EQ(apply(d[51].model, glm::vec3(0.5f)), glm::vec3(1.5f, 3.125f, -11.0f));
    EXPECT_EQ(apply(d[51].model, glm::vec3(-0.5f)).y, 0.125f);
    EXPECT_EQ(apply(d[52].model, glm::vec3(-0.5f)).y, 3.125f);
    EXPECT_EQ(apply(d[53].model, glm::vec3(-0.5f)).y, 4.625f);
}

TEST(SceneTest, PositiveWheelAngleTurnsByTheRightHandRuleAboutX)
{
    // Turned by +90 about +x, the upright bar's top tip points towards +z.
    std::vector<Draw> d = record_frame(0.0f, 90.0f);
    ASSERT_EQ(d.size(), 54u);
    glm::vec3 tip = apply(d[28].model, glm::vec3(0.0f, 0.5f, 0.0f));
    EXPECT_NEAR(tip.y, 0.525f, 1e-6);
    EXPECT_NEAR(tip.z, 1.4f + 0.45f, 1e-6);
}

} // namespace
