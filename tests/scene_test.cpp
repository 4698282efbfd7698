// The scene draw by draw: the 54 draws of a frame, recorded, and where each piece lies and what it touches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "common/objloader.h"
#include "draw.h"
#include "scene.h"
#include "state.h"
#include "tests/support/obj_capture.h"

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

// A box along the world axes.
struct Box {
    glm::vec3 lo, hi;
};

// The extent of each mesh as the model files give it, by object index.
const std::vector<Box>& mesh_boxes()
{
    static const std::vector<Box> boxes = [] {
        const char* files[NUM_OBJECTS] = {cubeFile, cylinderFile, coneFile, torusFile};
        std::vector<Box> b;
        for (const char* f : files) {
            // The reader's lines captured as the reader's tests capture them, which also holds under
            // node, where GoogleTest's capture leaves standard output closed behind it.
            ObjResult r;
            run_reader(loadOBJ, f, r);
            Box box{glm::vec3(1e9f), glm::vec3(-1e9f)};
            for (const glm::vec4& v : r.positions) {
                box.lo = glm::min(box.lo, glm::vec3(v));
                box.hi = glm::max(box.hi, glm::vec3(v));
            }
            b.push_back(box);
        }
        return b;
    }();
    return boxes;
}

// Every model file was read, which needs the build folder as the working directory.
bool meshes_loaded()
{
    for (const Box& b : mesh_boxes())
        if (!(b.lo.x < b.hi.x))
            return false;
    return true;
}

// Where a draw puts its mesh: the box round the eight corners of the mesh's box, carried by the
// model matrix (exact for pieces that are only scaled, moved or turned by multiples of 90 degrees).
Box box_of(const Draw& d)
{
    const Box& m = mesh_boxes()[d.obj];
    Box b{glm::vec3(1e9f), glm::vec3(-1e9f)};
    for (int c = 0; c < 8; ++c) {
        glm::vec3 corner(c & 1 ? m.hi.x : m.lo.x, c & 2 ? m.hi.y : m.lo.y, c & 4 ? m.hi.z : m.lo.z);
        glm::vec3 p = glm::vec3(d.model * glm::vec4(corner, 1.0f));
        b.lo = glm::min(b.lo, p);
        b.hi = glm::max(b.hi, p);
    }
    return b;
}

// The first axis on which two boxes differ by more than tol, or "".
std::string box_difference(const Box& got, const Box& want, float tol = 1e-5f)
{
    const char* axis = "xyz";
    for (int k = 0; k < 3; ++k)
        if (std::fabs(got.lo[k] - want.lo[k]) > tol || std::fabs(got.hi[k] - want.hi[k]) > tol)
            return std::string(1, axis[k]) + " from " + std::to_string(got.lo[k]) + " to " +
                   std::to_string(got.hi[k]) + ", expected " + std::to_string(want.lo[k]) + " to " +
                   std::to_string(want.hi[k]);
    return "";
}

// The draws of a frame by piece, in the order the scene draws them.
enum {
    FIRST_TIE = 0,
    LAST_TIE = 20,
    RAIL_MINUS_X,
    RAIL_PLUS_X,
    BODY_DRAW,
    CAB_DRAW,
    STACK_DRAW,
    FUNNEL_DRAW,
    FIRST_WHEEL, // each wheel: its rim, then its three spokes
    BOTTOM_DRAW = FIRST_WHEEL + 6 * 4,
    MIDDLE_DRAW,
    TOP_DRAW,
    DRAWS_PER_FRAME
};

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

TEST(SceneTest, EachPieceIsDrawnWithItsMeshAndColourInOrder)
{
    std::vector<Draw> d = record_frame(0.0f, 0.0f);
    ASSERT_EQ(d.size(), static_cast<size_t>(DRAWS_PER_FRAME));
    std::vector<std::pair<unsigned, unsigned>> want;
    for (int k = FIRST_TIE; k <= LAST_TIE; ++k)
        want.emplace_back(CUBE, TIES);
    want.insert(want.end(),
                {{CUBE, RAILS}, {CUBE, RAILS}, {CUBE, BODY}, {CUBE, CAB}, {CYLINDER, STACK}, {CONE, FUNNEL}});
    for (int w = 0; w < 6; ++w)
        want.insert(want.end(), {{TORUS, RIMS}, {CUBE, SPOKES}, {CUBE, SPOKES}, {CUBE, SPOKES}});
    want.insert(want.end(), {{CUBE, BOTTOM_BLOCK}, {CUBE, MIDDLE_BLOCK}, {CUBE, TOP_BLOCK}});
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(d[i].obj, want[i].first) << "draw " << i;
        EXPECT_EQ(d[i].color, want[i].second) << "draw " << i;
    }
}

// Where each piece lies, with the train at z and its wheels at angle 0.
struct Extent {
    std::string what;
    int draw;
    Box box;
};

std::vector<Extent> extents(float z)
{
    std::vector<Extent> e;
    for (int k = -10; k <= 10; ++k)
        e.push_back({"tie " + std::to_string(k),
                     FIRST_TIE + k + 10,
                     {{-1.5f, -0.375f, k - 0.125f}, {1.5f, -0.125f, k + 0.125f}}});
    e.push_back({"rail -x", RAIL_MINUS_X, {{-0.75f, -0.25f, -11.0f}, {-0.5f, 0.0f, 11.0f}}});
    e.push_back({"rail +x", RAIL_PLUS_X, {{0.5f, -0.25f, -11.0f}, {0.75f, 0.0f, 11.0f}}});
    e.push_back({"body", BODY_DRAW, {{-0.5f, 0.475f, z - 2.0f}, {0.5f, 1.975f, z + 2.0f}}});
    e.push_back({"cab", CAB_DRAW, {{-0.5f, 1.975f, z + 0.5f}, {0.5f, 2.975f, z + 2.0f}}});
    e.push_back({"smokestack", STACK_DRAW, {{-0.125f, 1.975f, z - 0.875f}, {0.125f, 2.475f, z - 0.625f}}});
    e.push_back({"funnel", FUNNEL_DRAW, {{-0.25f, 2.225f, z - 1.0f}, {0.25f, 2.725f, z - 0.5f}}});
    // Rims and upright spokes reach 0.45 from their hubs, whose z lie at 1.4, 1.4 - 1.5 and -1.4.
    const float hub_dz[3] = {1.4f, -0.100000024f, -1.4f};
    for (int w = 0; w < 6; ++w) {
        const float x = w < 3 ? 0.65f : -0.65f, hz = z + hub_dz[w % 3];
        const std::string name = "wheel " + std::to_string(w);
        e.push_back({name + " rim",
                     FIRST_WHEEL + 4 * w,
                     {{x - 0.0375f, 0.075f, hz - 0.45f}, {x + 0.0375f, 0.975f, hz + 0.45f}}});
        e.push_back({name + " upright spoke",
                     FIRST_WHEEL + 4 * w + 1,
                     {{x - 0.03f, 0.075f, hz - 0.03f}, {x + 0.03f, 0.975f, hz + 0.03f}}});
    }
    e.push_back({"bottom block", BOTTOM_DRAW, {{-1.5f, 0.125f, -14.0f}, {1.5f, 3.125f, -11.0f}}});
    e.push_back({"middle block", MIDDLE_DRAW, {{-0.75f, 3.125f, -13.25f}, {0.75f, 4.625f, -11.75f}}});
    e.push_back({"top block", TOP_DRAW, {{-0.375f, 4.625f, -12.875f}, {0.375f, 5.375f, -12.125f}}});
    return e;
}

TEST(SceneTest, EachPieceHasItsExtentWhereverTheTrainStands)
{
    ASSERT_TRUE(meshes_loaded()) << "the models in ../models could not be read";
    for (float z : {0.0f, -3.7f, 8.9f, -8.9f}) {
        SCOPED_TRACE("train at z " + std::to_string(z));
        std::vector<Draw> d = record_frame(z, 0.0f);
        ASSERT_EQ(d.size(), static_cast<size_t>(DRAWS_PER_FRAME));
        for (const Extent& e : extents(z))
            EXPECT_EQ(box_difference(box_of(d[e.draw]), e.box, 2e-5f), "") << e.what;
    }
}

TEST(SceneTest, TrackBedAndBlocksStayPutWhileTheTrainMoves)
{
    std::vector<Draw> home = record_frame(0.0f, 0.0f);
    std::vector<Draw> away = record_frame(-3.7f, 37.0f);
    ASSERT_EQ(home.size(), static_cast<size_t>(DRAWS_PER_FRAME));
    ASSERT_EQ(away.size(), static_cast<size_t>(DRAWS_PER_FRAME));
    const int fixed[] = {FIRST_TIE,   FIRST_TIE + 10, LAST_TIE,    RAIL_MINUS_X,
                         RAIL_PLUS_X, BOTTOM_DRAW,    MIDDLE_DRAW, TOP_DRAW};
    for (int i : fixed)
        EXPECT_EQ(home[i].model, away[i].model) << "draw " << i;

    // Body, cab, smokestack and funnel move by exactly the train's shift along z, and by nothing else.
    for (int i = BODY_DRAW; i <= FUNNEL_DRAW; ++i) {
        glm::mat4 shifted = home[i].model;
        shifted[3][2] += -3.7f;
        EXPECT_EQ(away[i].model, shifted) << "draw " << i;
    }
}

TEST(SceneTest, PiecesRestOnAndTouchEachOther)
{
    ASSERT_TRUE(meshes_loaded()) << "the models in ../models could not be read";
    std::vector<Draw> d = record_frame(0.0f, 0.0f);
    ASSERT_EQ(d.size(), static_cast<size_t>(DRAWS_PER_FRAME));
    const float tol = 1e-5f;
    auto box = [&](int i) { return box_of(d[i]); };
    const Box body = box(BODY_DRAW), cab = box(CAB_DRAW), stack = box(STACK_DRAW), rail = box(RAIL_MINUS_X),
              bottom = box(BOTTOM_DRAW), middle = box(MIDDLE_DRAW), top = box(TOP_DRAW);

    // Ties 0.75 apart, their tops level with the middle of the rails, which run 0.875 past the end ties.
    for (int k = FIRST_TIE; k < LAST_TIE; ++k)
        EXPECT_NEAR(box(k + 1).lo.z - box(k).hi.z, 0.75f, tol) << "after tie " << k;
    EXPECT_NEAR(box(FIRST_TIE).hi.y, (rail.lo.y + rail.hi.y) / 2, tol);
    EXPECT_NEAR(box(FIRST_TIE).lo.z - rail.lo.z, 0.875f, tol);
    EXPECT_NEAR(rail.hi.z - box(LAST_TIE).hi.z, 0.875f, tol);
    EXPECT_EQ(box_difference(box(RAIL_PLUS_X),
                             Box{{-rail.hi.x, rail.lo.y, rail.lo.z}, {-rail.lo.x, rail.hi.y, rail.hi.z}}),
              "")
        << "the rails mirror each other";

    // The cab and the smokestack stand on the body's top, the cab flush with its +z end.
    EXPECT_NEAR(cab.lo.y, body.hi.y, tol);
    EXPECT_NEAR(cab.hi.z, body.hi.z, tol);
    EXPECT_NEAR(stack.lo.y, body.hi.y, tol);
    EXPECT_LT(stack.hi.z, cab.lo.z) << "the smokestack stands clear of the cab";
    // The funnel hangs upside down from the smokestack's top: its apex at the smokestack's middle.
    const glm::vec3 apex = apply(d[FUNNEL_DRAW].model, glm::vec3(0.0f, mesh_boxes()[CONE].hi.y, 0.0f));
    EXPECT_NEAR(apex.y, (stack.lo.y + stack.hi.y) / 2, tol);
    EXPECT_NEAR(apex.z, (stack.lo.z + stack.hi.z) / 2, tol);
    EXPECT_NEAR(box(FUNNEL_DRAW).lo.y, apex.y, tol);

    // Each block stands centred on the one below, face to face; the bottom one at the rails' end,
    // clear of the ties.
    EXPECT_NEAR(bottom.hi.z, rail.lo.z, tol);
    EXPECT_GT(bottom.lo.y, box(FIRST_TIE).hi.y);
    EXPECT_NEAR(middle.lo.y, bottom.hi.y, tol);
    EXPECT_NEAR(top.lo.y, middle.hi.y, tol);
    for (const Box* b : {&middle, &top})
        for (int k : {0, 2})
            EXPECT_NEAR(b->lo[k] + b->hi[k], bottom.lo[k] + bottom.hi[k], tol) << "blocks centred";
    EXPECT_NEAR(middle.hi.x - middle.lo.x, (bottom.hi.x - bottom.lo.x) / 2, tol);
    EXPECT_NEAR(top.hi.x - top.lo.x, (middle.hi.x - middle.lo.x) / 2, tol);

    // Each wheel's rim and spokes share its hub, which lies within the body's length; the rims stand
    // outside the body's sides and the lowest spoke tips stay above the rails' tops.
    volatile float a = 1.4f, b = 1.5f;
    const float middle_hub = a - b;
    const float hub_z[] = {1.4f, middle_hub, -1.4f, 1.4f, middle_hub, -1.4f};
    for (int w = 0; w < 6; ++w) {
        SCOPED_TRACE("wheel " + std::to_string(w));
        const int rim = FIRST_WHEEL + 4 * w;
        const glm::vec3 hub = apply(d[rim].model, glm::vec3(0.0f));
        EXPECT_EQ(hub.z, hub_z[w]);
        for (int p = 1; p < 4; ++p)
            EXPECT_EQ(apply(d[rim + p].model, glm::vec3(0.0f)), hub);
        EXPECT_GT(hub.z, body.lo.z);
        EXPECT_LT(hub.z, body.hi.z);
        EXPECT_GT(std::fabs(box(rim).lo.x + box(rim).hi.x) / 2 - (box(rim).hi.x - box(rim).lo.x) / 2,
                  body.hi.x);
        EXPECT_GT(box(rim + 1).lo.y, rail.hi.y);
        EXPECT_LT(hub.y - body.lo.y, 0.1f) << "hub just above the body's underside";
        EXPECT_GT(hub.y, body.lo.y);
    }
}

TEST(SceneTest, PositiveWheelAngleTurnsByTheRightHandRuleAboutX)
{
    // Turned by +90 about +x, the upright bar's top tip points towards +z.
    std::vector<Draw> d = record_frame(0.0f, 90.0f);
    ASSERT_EQ(d.size(), static_cast<size_t>(DRAWS_PER_FRAME));
    glm::vec3 tip = apply(d[FIRST_WHEEL + 1].model, glm::vec3(0.0f, 0.5f, 0.0f));
    EXPECT_NEAR(tip.y, 0.525f, 1e-6);
    EXPECT_NEAR(tip.z, 1.4f + 0.45f, 1e-6);
}

// The direction in which a draw carries one of the mesh's own axes (0 x, 1 y, 2 z), made unit.
glm::vec3 axis_image(const Draw& d, int axis)
{
    glm::vec3 a(0.0f);
    a[axis] = 1.0f;
    return glm::normalize(apply(d.model, a) - apply(d.model, glm::vec3(0.0f)));
}

// "" when two directions agree, else both; tol is on each component.
std::string direction_difference(glm::vec3 got, glm::vec3 want)
{
    for (int k = 0; k < 3; ++k)
        if (std::fabs(got[k] - want[k]) > 1e-5f)
            return "(" + std::to_string(got.x) + ", " + std::to_string(got.y) + ", " + std::to_string(got.z) +
                   "), expected (" + std::to_string(want.x) + ", " + std::to_string(want.y) + ", " +
                   std::to_string(want.z) + ")";
    return "";
}

// The meshes are symmetric, so a piece turned about the wrong axis, the wrong way or not at all
// can show the same extent and pixels. Where each draw carries the mesh's own x, y and z axes shows
// the turn itself, at wheel angles that no symmetry maps onto each other.
TEST(SceneTest, EachPieceIsTurnedAboutItsOwnAxis)
{
    const char* axis_name[3] = {"x", "y", "z"};
    const glm::vec3 world[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (float wheel : {0.0f, 25.0f, -70.0f, 200.0f}) {
        SCOPED_TRACE("wheel_ang " + std::to_string(wheel));
        std::vector<Draw> d = record_frame(-3.7f, wheel);
        ASSERT_EQ(d.size(), static_cast<size_t>(DRAWS_PER_FRAME));
        auto expect_axes = [&](const std::string& what, int draw, const glm::vec3(&want)[3]) {
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(direction_difference(axis_image(d[draw], k), want[k]), "")
                    << what << ": where the mesh's " << axis_name[k] << " axis points";
        };

        // Ties, rails, body, cab, smokestack and blocks are only scaled and moved.
        const std::pair<const char*, int> unturned[] = {{"first tie", FIRST_TIE},
                                                        {"middle tie", FIRST_TIE + 10},
                                                        {"last tie", LAST_TIE},
                                                        {"rail -x", RAIL_MINUS_X},
                                                        {"rail +x", RAIL_PLUS_X},
                                                        {"body", BODY_DRAW},
                                                        {"cab", CAB_DRAW},
                                                        {"smokestack", STACK_DRAW},
                                                        {"bottom block", BOTTOM_DRAW},
                                                        {"middle block", MIDDLE_DRAW},
                                                        {"top block", TOP_DRAW}};
        for (const auto& [what, i] : unturned)
            expect_axes(what, i, world);

        // The funnel is turned over about x: its x stays, its y and z point the other way.
        expect_axes("funnel", FUNNEL_DRAW, {world[0], -world[1], -world[2]});

        // A wheel turned by a: its upright direction, and the one 90 degrees further on, about +x.
        auto turned = [](float a) {
            const float r = glm::radians(a);
            return glm::vec3(0.0f, std::cos(r), std::sin(r));
        };
        for (int w = 0; w < 6; ++w) {
            const std::string name = "wheel " + std::to_string(w);
            const int rim = FIRST_WHEEL + 4 * w;
            // The torus's axis lies along -x; its x and z turn with the wheel.
            expect_axes(name + " rim", rim, {turned(wheel), -world[0], turned(wheel + 90.0f)});
            // Bar i stands at wheel_ang + 120 i about +x; its x stays along the axle.
            for (int i = 0; i < 3; ++i) {
                const float a = wheel + 120.0f * static_cast<float>(i);
                expect_axes(name + " spoke " + std::to_string(i), rim + 1 + i,
                            {world[0], turned(a), turned(a + 90.0f)});
            }
        }
    }
}

} // namespace
