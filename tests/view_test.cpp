// Projection and camera of each view, against the classic glOrtho, glFrustum and gluLookAt.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/glm.hpp>

#include "shell.h"
#include "state.h"
#include "tests/support/start_state.h"
#include "view.h"

namespace {

using dmat4 = glm::dmat4;
using dvec3 = glm::dvec3;

// The reference matrices, written out in double from their textbook definitions.
dmat4 ortho_ref(double l, double r, double b, double t, double n, double f)
{
    // glm indexes by column and then row, so m[3][0] is the x translation. For the depth range -20
    // to 20 used below, m[2][2] is -0.05 and m[3][2] is 0.
    dmat4 m(1.0);
    m[0][0] = 2 / (r - l);
    m[1][1] = 2 / (t - b);
    m[2][2] = -2 / (f - n);
    m[3][0] = -(r + l) / (r - l);
    m[3][1] = -(t + b) / (t - b);
    m[3][2] = -(f + n) / (f - n);
    return m;
}

dmat4 frustum_ref(double l, double r, double b, double t, double n, double f)
{
    // Starts from zero rather than identity because m[3][3] must be 0: with m[2][3] = -1, the
    // clip-space w becomes -z, the distance in front of the eye.
    dmat4 m(0.0);
    m[0][0] = 2 * n / (r - l);
    m[1][1] = 2 * n / (t - b);
    m[2][0] = (r + l) / (r - l);
    m[2][1] = (t + b) / (t - b);
    m[2][2] = -(f + n) / (f - n);
    m[2][3] = -1;
    m[3][2] = -2 * f * n / (f - n);
    return m;
}

// Builds the view matrix from an orthonormal basis: sideways, upward and backward axes. The up
// vector must not be parallel to the line of sight, or the cross product is zero and normalizing
// it gives NaN.
dmat4 lookat_ref(dvec3 eye, dvec3 target, dvec3 up)
{
    dvec3 f = glm::normalize(target - eye);
    dvec3 s = glm::normalize(glm::cross(f, glm::normalize(up)));
    dvec3 u = glm::cross(s, f);
    dmat4 rot(1.0);
    for (int c = 0; c < 3; ++c) {
        // The axes go into the rows of rot, which makes it the inverse of the camera's own
        // rotation.
        rot[c][0] = s[c];
        rot[c][1] = u[c];
        rot[c][2] = -f[c];
    }
    dmat4 tr(1.0);
    tr[3] = glm::dvec4(-eye, 1.0);
    // The translation applies first, so the eye reaches the origin before the axes are turned.
    return rot * tr;
}

// The first entry where two matrices differ by more than tol (relative above magnitude 1), or "".
std::string differ(const glm::mat4& got, const dmat4& want, double tol)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double g = got[c][r], w = want[c][r];
            // Written as a negated <= so that a NaN, which fails every comparison, is reported as
            // a difference. An expected entry of 1000 allows an error of 1000 * tol, one of 0.01
            // just tol.
            if (!(std::fabs(g - w) <= tol * std::fmax(1.0, std::fabs(w))))
                return "m[" + std::to_string(c) + "][" + std::to_string(r) + "] is " + std::to_string(g) +
                       ", expected " + std::to_string(w);
        }
    return "";
}

bool finite(const glm::mat4& m)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r]))
                return false;
    return true;
}

class ViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The view state is global, so each test starts by undoing what the one before it changed.
        // update_eye comes last, to work from the restored values.
        reset_start_state();
        ww = 640;
        hh = 480;
        update_eye();
    }
};

// Framebuffer shapes and the view-plane extents that keep the shorter side at 30 units (orbit)
// or 2 units at the near plane (riding).
struct Shape {
    int w, h;
    double sx, sy;
};
// Each scale is that side divided by the shorter one: 640x480 gives 640/480 = 4/3 and 1. 1280x960
// must give the same matrices as 640x480, since only the ratio counts.
const Shape kShapes[] = {
    {640, 480, 4.0 / 3.0, 1.0},  {480, 640, 1.0, 4.0 / 3.0}, {500, 500, 1.0, 1.0},
    {1280, 960, 4.0 / 3.0, 1.0}, {1, 1000, 1.0, 1000.0},
};

TEST_F(ViewTest, OrthoWidensTheLongerSide)
{
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        ww = s.w;
        hh = s.h;
        set_view();
        // At 640x480 the extents are 20 by 15 either way, so the check below compares 0.05 * 640
        // with 480 / 15, both 32.
        EXPECT_EQ(differ(proj_matrix, ortho_ref(-15 * s.sx, 15 * s.sx, -15 * s.sy, 15 * s.sy, -20, 20), 1e-6),
                  "");
        // One unit across is as many pixels as one unit up.
        EXPECT_NEAR(proj_matrix[0][0] * ww, proj_matrix[1][1] * hh, 1e-4 * proj_matrix[1][1] * hh);
    }
}

TEST_F(ViewTest, FrustumInTheRidingView)
{
    proj = RIDING_VIEW;
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        ww = s.w;
        hh = s.h;
        set_view();
        EXPECT_EQ(differ(proj_matrix, frustum_ref(-s.sx, s.sx, -s.sy, s.sy, 1, 20), 1e-6), "");
        EXPECT_NEAR(proj_matrix[0][0] * ww, proj_matrix[1][1] * hh, 1e-4 * proj_matrix[1][1] * hh);
    }
}

TEST_F(ViewTest, OrbitCameraLooksAtTheCentreFromTheEye)
{
    const float angles[][2] = {{0, 90}, {90, 90}, {37, 20}, {358, 179}, {180, 180}, {2, 1}};
    for (const auto& a : angles) {
        SCOPED_TRACE("azimuth " + std::to_string(a[0]) + " elevation " + std::to_string(a[1]));
        azimuth = a[0];
        elevation = a[1];
        // The new angles have to reach eye before set_view builds the camera and before the
        // reference reads eye.
        update_eye();
        set_view();
        EXPECT_EQ(differ(camera_matrix, lookat_ref(eye, center, up), 1e-5), "");
        // The centre lies straight ahead at the eye's distance.
        glm::vec4 c = camera_matrix * glm::vec4(center, 1.0f);
        EXPECT_NEAR(c.x, 0.0f, 1e-5);
        EXPECT_NEAR(c.y, 0.0f, 1e-5);
        // The camera looks down its negative z axis, so a point ahead has negative z.
        EXPECT_NEAR(c.z, -radius, 1e-5);
    }
    // The train does not move the orbit camera.
    glm::mat4 before = camera_matrix;
    train_pos.z = -5.0f;
    set_view();
    // Exact equality is meant: with the orbit inputs unchanged, not even rounding may differ.
    EXPECT_EQ(camera_matrix, before);
}

TEST_F(ViewTest, RidingCameraSitsInTheCabLookingTowardsMinusZ)
{
    proj = RIDING_VIEW;
    // The orbit angles play no part.
    azimuth = 37.0f;
    elevation = 20.0f;
    update_eye();
    for (float z : {0.0f, -3.7f, 5.25f, -8.9f, 8.9f}) {
        SCOPED_TRACE("train at z " + std::to_string(z));
        train_pos.z = z;
        set_view();
        // No turn at all: only the shift that brings (0, 2.475, z + 1.25) to the origin.
        glm::mat4 want(1.0f);
        // With the train at z = 5.25 the camera stands at 6.5, so the z shift is -6.5.
        want[3] = glm::vec4(0.0f, -2.475f, -(z + 1.25f), 1.0f);
        EXPECT_EQ(camera_matrix, want);
        glm::vec4 ahead = camera_matrix * glm::vec4(0.0f, 2.475f, z, 1.0f);
        EXPECT_NEAR(ahead.z, -1.25f, 1e-6);
    }
}

TEST_F(ViewTest, StraightOverheadIsTheLimitOfTheElevationsNearby)
{
    for (float a : {0.0f, 90.0f, 137.0f, 358.0f, 360.0f}) {
        SCOPED_TRACE("azimuth " + std::to_string(a));
        azimuth = a;
        elevation = 0.0f;
        update_eye();
        set_view();
        // ASSERT ends the test here, so a NaN is not carried into the comparison below.
        ASSERT_TRUE(finite(camera_matrix));
        ASSERT_TRUE(finite(proj_matrix));
        glm::mat4 overhead = camera_matrix;

        // A thousandth of a degree turns the axes by about 1.7e-5, inside the tolerance of 1e-4,
        // so a camera that flips or spins at exactly 0 fails.
        elevation = 0.001f;
        update_eye();
        set_view();
        EXPECT_EQ(differ(overhead, glm::dmat4(camera_matrix), 1e-4), "");
    }
}

TEST_F(ViewTest, ZeroSizedFramebufferGivesFiniteMatrices)
{
    // Each side is zero alone and then both together, since a ratio of sides can divide by either
    // one.
    const int sizes[][2] = {{0, 480}, {640, 0}, {0, 0}};
    for (int p : {ORBIT_VIEW, RIDING_VIEW}) {
        for (const auto& s : sizes) {
            SCOPED_TRACE(std::string(p == ORBIT_VIEW ? "orbit view, " : "riding view, ") +
                         std::to_string(s[0]) + "x" + std::to_string(s[1]));
            proj = p;
            ww = s[0];
            hh = s[1];
            set_view();
            EXPECT_TRUE(finite(proj_matrix));
            EXPECT_TRUE(finite(camera_matrix));
        }
    }
}

} // namespace
