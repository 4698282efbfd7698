// Application shell: the train's animation step, the keyboard controls and the orbit eye.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <initializer_list>
#include <ostream>
#include <string>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include "shell.h"
#include "state.h"
#include "tests/support/gl_context.h"
#include "tests/support/start_state.h"

namespace glm {
void PrintTo(const vec3& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
} // namespace glm

namespace {

// The wheels' angle in degrees at the train's position z: radius 0.5, and 180 / 3.14159 in single
// precision, as the program turns them.
float wheel_angle_at(float z)
{
    return z / 0.5f * 57.295826f;
}

// The orbit eye from its spherical coordinates, worked out here in double and rounded once.
glm::vec3 expected_eye(float az, float el, float r)
{
    // The C runtime's sine and cosine, called at run time as the program calls them: with constant
    // arguments the compiler would fold them to correctly rounded values, which glibc's give too but
    // mingw's runtime does not (its cos of pi/2 in double is off in the fifth digit).
    const double k = 3.14159265358979323846 / 180.0;
    const volatile double a = static_cast<double>(az) * k;
    const volatile double e = static_cast<double>(el) * k;
    const double rd = r;
    return glm::vec3(static_cast<float>(rd * std::sin(a) * std::sin(e)), static_cast<float>(rd * std::cos(e)),
                     static_cast<float>(rd * std::cos(a) * std::sin(e)));
}

class Shell : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Esc needs a window, the space bar needs the GLFW clock.
        window = gl_window();
        ASSERT_NE(window, nullptr) << "no GLFW window";
        glfwSetWindowShouldClose(window, GLFW_FALSE);
        reset_start_state();
    }
    void TearDown() override { reset_start_state(); }

    void key(int k, int action, int mods = 0) { key_callback(window, k, 0, action, mods); }
    void tap(int k)
    {
        key(k, GLFW_PRESS);
        key(k, GLFW_RELEASE);
    }
    // n events of one key, cycling through press, repeat and release: each of them is one step.
    void events(int k, int n)
    {
        static const int actions[] = {GLFW_PRESS, GLFW_REPEAT, GLFW_RELEASE};
        for (int i = 0; i < n; ++i)
            key(k, actions[i % 3]);
    }

    GLFWwindow* window = nullptr;
};

// The new z of one animation step, in double and rounded once; a fused multiply-add is allowed too.
float step_z(float z0, int dir, double el, double now, bool fused)
{
    const double p = static_cast<double>(dir) * (now - el);
    return static_cast<float>(fused ? std::fma(p, 5.5, static_cast<double>(z0))
                                    : p * 5.5 + static_cast<double>(z0));
}

// --- the animation step ---

struct StepCase {
    const char* name;
    float z0;
    int dir0;
    double el;
    double now;
    bool passes;  // the step passes an end: placed at +-8.9, stopped, turned round
    float placed; // where a passing step leaves the train
};

const double t_end = 9.0 / 5.5; // from the origin to an end

const StepCase step_cases[] = {
    {"first run, just before -9", 0.0f, -1, 10.0, 10.0 + t_end - 0.001, false, 0.0f},
    {"first run, just past -9", 0.0f, -1, 10.0, 10.0 + t_end + 0.001, true, -8.9f},
    {"back from -8.9, just before 9", -8.9f, 1, 50.0, 50.0 + 17.9 / 5.5 - 0.001, false, 0.0f},
    {"back from -8.9, just past 9", -8.9f, 1, 50.0, 50.0 + 17.9 / 5.5 + 0.001, true, 8.9f},
    {"towards -z from 8.9, past -9", 8.9f, -1, 7.0, 7.0 + 17.9 / 5.5 + 0.001, true, -8.9f},
    {"one long gap past -9", 3.0f, -1, 100.0, 160.0, true, -8.9f},
    {"one long gap past 9", -3.0f, 1, 100.0, 1100.0, true, 8.9f},
    {"no time elapsed", -2.5f, -1, 42.0, 42.0, false, 0.0f},
    {"short step mid-run", 1.0f, 1, 5.0, 5.25, false, 0.0f},
};

class AnimationStep : public Shell, public ::testing::WithParamInterface<StepCase> {};

TEST_P(AnimationStep, MovesStopsAndTurns)
{
    const StepCase& c = GetParam();
    train_pos.z = c.z0;
    train_dir = c.dir0;
    elTime = c.el;
    animate = true;

    animate_train(c.now);

    const float z_plain = step_z(c.z0, c.dir0, c.el, c.now, false);
    const float z_fused = step_z(c.z0, c.dir0, c.el, c.now, true);
    // The wheels follow the position before any end placement.
    EXPECT_TRUE(wheel_ang == wheel_angle_at(z_plain) || wheel_ang == wheel_angle_at(z_fused))
        << c.name << ": wheel_ang " << wheel_ang << " from z " << z_plain;
    EXPECT_EQ(elTime, c.now) << c.name;
    EXPECT_EQ(train_pos.x, 0.0f) << c.name;
    EXPECT_EQ(train_pos.y, 0.0f) << c.name;
    if (c.passes) {
        EXPECT_TRUE(z_plain < -9.0f || z_plain > 9.0f) << c.name << ": case does not pass an end";
        EXPECT_EQ(train_pos.z, c.placed) << c.name;
        EXPECT_FALSE(animate) << c.name;
        EXPECT_EQ(train_dir, -c.dir0) << c.name;
        EXPECT_NE(wheel_ang, wheel_angle_at(c.placed)) << c.name << ": wheel_ang recomputed after placement";
    } else {
        EXPECT_TRUE(train_pos.z == z_plain || train_pos.z == z_fused)
            << c.name << ": z " << train_pos.z << ", expected " << z_plain;
        EXPECT_GE(train_pos.z, -9.0f) << c.name;
        EXPECT_LE(train_pos.z, 9.0f) << c.name;
        EXPECT_TRUE(animate) << c.name;
        EXPECT_EQ(train_dir, c.dir0) << c.name;
    }
}

std::string case_name(const ::testing::TestParamInfo<StepCase>& info)
{
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimationStep, ::testing::ValuesIn(step_cases), case_name);

// From the start state: the train at the origin, its first run towards -z at 5.5 units a second.
TEST_F(Shell, FirstRunGoesTowardsMinusZ)
{
    key(GLFW_KEY_SPACE, GLFW_PRESS);
    ASSERT_TRUE(animate) << "the first press of the space bar did not start the train";
    animate_train(elTime + 0.5);
    EXPECT_FLOAT_EQ(train_pos.z, -2.75f);
    EXPECT_TRUE(animate);
}

TEST_F(Shell, EndsAreStrict)
{
    // Landing exactly on an end is still inside the run.
    for (int dir : {-1, 1}) {
        const float end = 9.0f * static_cast<float>(dir);
        ASSERT_EQ(step_z(0.0f, dir, 0.0, t_end, false), end) << "the case does not land on the end";
        reset_start_state();
        train_dir = dir;
        animate = true;
        animate_train(t_end);
        EXPECT_EQ(train_pos.z, end);
        EXPECT_TRUE(animate);
        EXPECT_EQ(train_dir, dir);
    }
}

TEST_F(Shell, StepRoundsTheDoubleProductOnce)
{
    // A late clock and an uneven step, where single-precision arithmetic gives another float.
    const double el = 1000.0, now = 1000.123456789;
    const float z0 = 0.3f;
    const float in_double = static_cast<float>(-1.0 * (now - el) * 5.5 + static_cast<double>(z0));
    const float in_float = -1.0f * static_cast<float>(now - el) * 5.5f + z0;
    ASSERT_NE(in_double, in_float) << "the case does not tell the precisions apart";

    train_pos.z = z0;
    elTime = el;
    animate = true;
    animate_train(now);
    EXPECT_EQ(train_pos.z, in_double);
    EXPECT_EQ(wheel_ang, wheel_angle_at(in_double));
}

TEST_F(Shell, WheelAngleJumpsToThePlacedPositionOnTheNextRun)
{
    elTime = 0.0;
    animate = true;
    animate_train(2.0); // passes -9
    ASSERT_EQ(train_pos.z, -8.9f);
    const float at_stop = wheel_ang;
    EXPECT_LT(at_stop, wheel_angle_at(-8.9f));

    // The next run starts from -8.9 towards +z; a step with no time gone shows the placed position.
    animate = true;
    elTime = 10.0;
    animate_train(10.0);
    EXPECT_EQ(train_pos.z, -8.9f);
    EXPECT_EQ(wheel_ang, wheel_angle_at(-8.9f));
}

// Space bar, pause and resume, measured on the GLFW clock moved far ahead between presses.
TEST_F(Shell, TimeAtRestOrPausedNeverReachesThePosition)
{
    // At rest since start-up (elTime 0), then the clock jumps: the press restarts the clock of the run.
    glfwSetTime(1000.0);
    key(GLFW_KEY_SPACE, GLFW_PRESS);
    ASSERT_TRUE(animate);
    EXPECT_GE(elTime, 1000.0);
    animate_train(glfwGetTime());
    EXPECT_LE(train_pos.z, 0.0f);
    EXPECT_GT(train_pos.z, -1.0f) << "time at rest moved the train";

    // Run half a second, then pause: the press that pauses leaves elTime and the direction alone.
    animate_train(elTime + 0.5);
    const float z_paused = train_pos.z;
    const double el_paused = elTime;
    key(GLFW_KEY_SPACE, GLFW_PRESS);
    EXPECT_FALSE(animate);
    EXPECT_EQ(elTime, el_paused);
    EXPECT_EQ(train_dir, -1);

    // A long pause, then resume: the train carries on towards -z from where it stopped.
    glfwSetTime(5000.0);
    key(GLFW_KEY_SPACE, GLFW_PRESS);
    ASSERT_TRUE(animate);
    EXPECT_GE(elTime, 5000.0);
    animate_train(glfwGetTime());
    EXPECT_LE(train_pos.z, z_paused);
    EXPECT_GT(train_pos.z, z_paused - 1.0f) << "paused time moved the train";
    EXPECT_EQ(train_dir, -1);

    // Run out to the end, rest a long time, start again: it leaves -8.9 towards +z.
    animate_train(elTime + 10.0);
    ASSERT_FALSE(animate);
    ASSERT_EQ(train_pos.z, -8.9f);
    glfwSetTime(9000.0);
    key(GLFW_KEY_SPACE, GLFW_PRESS);
    ASSERT_TRUE(animate);
    animate_train(glfwGetTime());
    EXPECT_GE(train_pos.z, -8.9f);
    EXPECT_LT(train_pos.z, -7.9f) << "time at rest moved the train";
    EXPECT_EQ(train_dir, 1);
}

TEST_F(Shell, SpaceTogglesOnPressOnly)
{
    glfwSetTime(20.0);
    elTime = 3.0;
    for (int action : {GLFW_REPEAT, GLFW_RELEASE}) {
        key(GLFW_KEY_SPACE, action);
        EXPECT_FALSE(animate) << "action " << action;
        EXPECT_EQ(elTime, 3.0) << "action " << action;
    }
    key(GLFW_KEY_SPACE, GLFW_PRESS);
    EXPECT_TRUE(animate);
    EXPECT_GE(elTime, 20.0);
    const double started = elTime;
    for (int action : {GLFW_REPEAT, GLFW_RELEASE}) {
        key(GLFW_KEY_SPACE, action);
        EXPECT_TRUE(animate) << "action " << action;
    }
    // The pausing press does not touch elTime; modifiers make no difference.
    key(GLFW_KEY_SPACE, GLFW_PRESS, GLFW_MOD_SHIFT);
    EXPECT_FALSE(animate);
    EXPECT_EQ(elTime, started);
    // Space also toggles in the riding view.
    proj = RIDING_VIEW;
    key(GLFW_KEY_SPACE, GLFW_PRESS);
    EXPECT_TRUE(animate);
}

// --- keys ---

struct TapCase {
    const char* name;
    int key;
    float* value;
    float start;
    float after_tap;
};

TEST_F(Shell, TapOfACameraKeyIsTwoSteps)
{
    const TapCase cases[] = {
        {"A", GLFW_KEY_A, &azimuth, 10.0f, 14.0f},
        {"D", GLFW_KEY_D, &azimuth, 10.0f, 6.0f},
        {"W", GLFW_KEY_W, &elevation, 90.0f, 94.0f},
        {"S", GLFW_KEY_S, &elevation, 90.0f, 86.0f},
        {"X", GLFW_KEY_X, &radius, 6.0f, (6.0f + 0.1f) + 0.1f},
        {"Z", GLFW_KEY_Z, &radius, 6.0f, (6.0f - 0.1f) - 0.1f},
    };
    for (const TapCase& c : cases) {
        reset_start_state();
        *c.value = c.start;
        tap(c.key);
        EXPECT_EQ(*c.value, c.after_tap) << c.name;
        EXPECT_EQ(eye, expected_eye(azimuth, elevation, radius)) << c.name;

        // Held: one step for the press, one per repeat, one for the release; modifiers are ignored.
        *c.value = c.start;
        key(c.key, GLFW_PRESS, GLFW_MOD_CONTROL);
        key(c.key, GLFW_REPEAT);
        key(c.key, GLFW_REPEAT);
        key(c.key, GLFW_RELEASE, GLFW_MOD_SHIFT);
        const float step = c.after_tap - c.start; // two steps
        EXPECT_NEAR(*c.value, c.start + 2.0f * step, 1e-5f) << c.name << " held";
    }
}

// The limits are reached from the program's start state, so these also count its initial angles,
// radius and steps.
TEST_F(Shell, AzimuthWrapsOnlyPast360AndBelow0)
{
    events(GLFW_KEY_A, 180);
    EXPECT_EQ(azimuth, 360.0f);
    events(GLFW_KEY_A, 1);
    EXPECT_EQ(azimuth, 2.0f);

    reset_start_state();
    events(GLFW_KEY_D, 1);
    EXPECT_EQ(azimuth, 358.0f);
    azimuth = 2.0f;
    events(GLFW_KEY_D, 1);
    EXPECT_EQ(azimuth, 0.0f);
    EXPECT_EQ(eye, expected_eye(0.0f, 90.0f, 6.0f));
}

TEST_F(Shell, ElevationIsCorrectedOnlyPast180AndBelow0)
{
    events(GLFW_KEY_W, 45);
    EXPECT_EQ(elevation, 180.0f);
    // Straight below, the eye keeps tiny horizontal components.
    EXPECT_EQ(eye, expected_eye(0.0f, 180.0f, 6.0f));
    EXPECT_NE(eye.z, 0.0f);
    events(GLFW_KEY_W, 1);
    EXPECT_EQ(elevation, 179.0f);

    reset_start_state();
    events(GLFW_KEY_S, 45);
    EXPECT_EQ(elevation, 0.0f);
    events(GLFW_KEY_S, 1);
    EXPECT_EQ(elevation, 1.0f);
    events(GLFW_KEY_S, 1);
    EXPECT_EQ(elevation, 1.0f);
}

TEST_F(Shell, RadiusStopsAtItsFloor)
{
    events(GLFW_KEY_Z, 40);
    EXPECT_GT(radius, 2.0f) << "40 Z events from the start";
    EXPECT_LT(radius, 2.0001f) << "40 Z events from the start";
    events(GLFW_KEY_Z, 1);
    EXPECT_EQ(radius, 2.0f);
    events(GLFW_KEY_Z, 1);
    EXPECT_EQ(radius, 2.0f);

    // No upper limit.
    radius = 1000.0f;
    events(GLFW_KEY_X, 1);
    EXPECT_EQ(radius, 1000.0f + 0.1f);
}

TEST_F(Shell, CameraKeysChangeNothingInTheRidingView)
{
    proj = RIDING_VIEW;
    azimuth = 30.0f;
    elevation = 60.0f;
    radius = 4.0f;
    const glm::vec3 sentinel(3.0f, 3.0f, 3.0f);
    eye = sentinel;
    for (int k : {GLFW_KEY_A, GLFW_KEY_D, GLFW_KEY_W, GLFW_KEY_S, GLFW_KEY_X, GLFW_KEY_Z, GLFW_KEY_P})
        events(k, 3);
    EXPECT_EQ(azimuth, 30.0f);
    EXPECT_EQ(elevation, 60.0f);
    EXPECT_EQ(radius, 4.0f);
    EXPECT_EQ(eye, sentinel);
    EXPECT_EQ(proj, RIDING_VIEW);
}

TEST_F(Shell, EveryKeyEventInTheOrbitViewPlacesTheEye)
{
    azimuth = 30.0f;
    elevation = 60.0f;
    radius = 4.0f;
    // A key without a binding, an O event from the riding view, a space press.
    for (int k : {GLFW_KEY_Q, GLFW_KEY_O, GLFW_KEY_SPACE}) {
        proj = (k == GLFW_KEY_O) ? RIDING_VIEW : ORBIT_VIEW;
        eye = glm::vec3(3.0f, 3.0f, 3.0f);
        key(k, GLFW_PRESS);
        EXPECT_EQ(eye, expected_eye(30.0f, 60.0f, 4.0f)) << "key " << k;
    }
    // A P event leaves the orbit view before the camera keys are looked at.
    proj = ORBIT_VIEW;
    eye = glm::vec3(3.0f, 3.0f, 3.0f);
    key(GLFW_KEY_P, GLFW_PRESS);
    EXPECT_EQ(eye, glm::vec3(3.0f, 3.0f, 3.0f));
}

TEST_F(Shell, OAndPActOnPressRepeatAndRelease)
{
    for (int action : {GLFW_PRESS, GLFW_REPEAT, GLFW_RELEASE}) {
        proj = ORBIT_VIEW;
        key(GLFW_KEY_P, action);
        EXPECT_EQ(proj, RIDING_VIEW) << "P action " << action;
        key(GLFW_KEY_P, action);
        EXPECT_EQ(proj, RIDING_VIEW) << "P again, action " << action;
        key(GLFW_KEY_O, action);
        EXPECT_EQ(proj, ORBIT_VIEW) << "O action " << action;
        key(GLFW_KEY_O, action);
        EXPECT_EQ(proj, ORBIT_VIEW) << "O again, action " << action;
    }
}

TEST_F(Shell, EscSetsTheCloseFlagFromEitherView)
{
    for (int view : {ORBIT_VIEW, RIDING_VIEW}) {
        for (int action : {GLFW_PRESS, GLFW_REPEAT, GLFW_RELEASE}) {
            glfwSetWindowShouldClose(window, GLFW_FALSE);
            proj = view;
            key(GLFW_KEY_ESCAPE, action);
            EXPECT_TRUE(glfwWindowShouldClose(window)) << "view " << view << ", action " << action;
            EXPECT_EQ(proj, view);
        }
    }
    // Other keys leave the flag alone.
    glfwSetWindowShouldClose(window, GLFW_FALSE);
    for (int k : {GLFW_KEY_O, GLFW_KEY_P, GLFW_KEY_A, GLFW_KEY_SPACE, GLFW_KEY_Q})
        key(k, GLFW_PRESS);
    EXPECT_FALSE(glfwWindowShouldClose(window));
    glfwSetWindowShouldClose(window, GLFW_FALSE);
}

// --- keys by their labels ---

// The names GLFW gives keys on other layouts, and the key each one stands for.
TEST(KeyOfName, TheLabelsLetterOrPunctuationElseTheKeyItself)
{
    const struct {
        const char* what;
        const char* name;
        int key;
        int label;
    } cases[] = {
        {"French A, where a US keyboard has its Q", "a", GLFW_KEY_Q, GLFW_KEY_A},
        {"French Q, where a US keyboard has its A", "q", GLFW_KEY_A, GLFW_KEY_Q},
        {"French Z, where a US keyboard has its W", "z", GLFW_KEY_W, GLFW_KEY_Z},
        {"French W, where a US keyboard has its Z", "w", GLFW_KEY_Z, GLFW_KEY_W},
        {"German Z, where a US keyboard has its Y", "z", GLFW_KEY_Y, GLFW_KEY_Z},
        {"German Y, where a US keyboard has its Z", "y", GLFW_KEY_Z, GLFW_KEY_Y},
        {"a name in upper case", "D", GLFW_KEY_D, GLFW_KEY_D},
        {"Dvorak's comma, where a US keyboard has its W", ",", GLFW_KEY_W, GLFW_KEY_COMMA},
        {"French digit row: no key of that name", "&", GLFW_KEY_1, '&'},
        {"French digit row: a letter outside ASCII", "\xc3\xa9", GLFW_KEY_2, GLFW_KEY_2},
        {"a Cyrillic letter where a US keyboard has its A", "\xd1\x84", GLFW_KEY_A, GLFW_KEY_A},
        {"two characters", "ab", GLFW_KEY_S, GLFW_KEY_S},
        {"an empty name", "", GLFW_KEY_X, GLFW_KEY_X},
        {"no name: Space", nullptr, GLFW_KEY_SPACE, GLFW_KEY_SPACE},
        {"no name: Esc", nullptr, GLFW_KEY_ESCAPE, GLFW_KEY_ESCAPE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_of_name(c.name, c.key), c.label) << c.what;
}

// On the US layout of the test's X server every key is its own label, as GLFW names it, so the
// callback acts as before; keys without a name (or a code) go by their code.
TEST_F(Shell, OnAUsLayoutEveryKeyIsItsOwnLabel)
{
    for (int k = GLFW_KEY_A; k <= GLFW_KEY_Z; ++k)
        EXPECT_EQ(label_key(k, glfwGetKeyScancode(k)), k)
            << "key " << char(k) << " is named \"" << (glfwGetKeyName(k, 0) ? glfwGetKeyName(k, 0) : "")
            << "\": this X server's layout is not US";
    for (int k : {GLFW_KEY_SPACE, GLFW_KEY_ESCAPE, GLFW_KEY_COMMA, GLFW_KEY_0, GLFW_KEY_LEFT})
        EXPECT_EQ(label_key(k, glfwGetKeyScancode(k)), k) << "key " << k;
    // A key without a code is not asked for a name, which GLFW would answer with an error.
    glfwGetError(nullptr);
    EXPECT_EQ(label_key(GLFW_KEY_UNKNOWN, 0), GLFW_KEY_UNKNOWN);
    EXPECT_EQ(glfwGetError(nullptr), GLFW_NO_ERROR);
}

TEST_F(Shell, MouseButtonsChangeNothing)
{
    azimuth = 12.0f;
    const glm::vec3 before = eye;
    mouse_callback(window, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    mouse_callback(window, GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0);
    EXPECT_EQ(azimuth, 12.0f);
    EXPECT_EQ(proj, ORBIT_VIEW);
    EXPECT_FALSE(animate);
    EXPECT_EQ(eye, before);
}

// --- the orbit eye ---

// Placed from the start state, the eye is level with the centre on the +z side, 6 units away.
TEST_F(Shell, EyeAtStartIsLevelOnThePlusZSide)
{
    update_eye();
    EXPECT_EQ(eye.x, 0.0f) << "eye at start " << testing::PrintToString(eye);
    EXPECT_NE(eye.y, 0.0f); // the double cosine of 90 degrees is not exactly 0
    EXPECT_LT(std::fabs(eye.y), 1e-6f) << "eye at start " << testing::PrintToString(eye);
    EXPECT_EQ(eye.z, 6.0f) << "eye at start " << testing::PrintToString(eye);
}

TEST_F(Shell, EyeMatchesTheDoubleFormulaRoundedOnce)
{
    struct Angles {
        float az, el, r;
    };
    const Angles cases[] = {
        {30.0f, 60.0f, 6.0f}, {134.0f, 46.0f, 2.0000038f}, {270.0f, 179.0f, 10.3f},
        {358.0f, 1.0f, 2.0f}, {0.0f, 180.0f, 6.0f},        {2.0f, 0.0f, 6.1f},
    };
    for (const Angles& c : cases) {
        azimuth = c.az;
        elevation = c.el;
        radius = c.r;
        update_eye();
        const glm::vec3 want = expected_eye(c.az, c.el, c.r);
        EXPECT_EQ(eye.x, want.x) << c.az << " " << c.el << " " << c.r;
        EXPECT_EQ(eye.y, want.y) << c.az << " " << c.el << " " << c.r;
        EXPECT_EQ(eye.z, want.z) << c.az << " " << c.el << " " << c.r;
        EXPECT_NEAR(glm::length(eye), c.r, 1e-5f * c.r);
    }
    // Growing azimuth moves the eye from +z towards +x; elevation above 90 takes it below the centre.
    azimuth = 90.0f;
    elevation = 120.0f;
    update_eye();
    EXPECT_GT(eye.x, 0.0f);
    EXPECT_LT(eye.y, 0.0f);
}

} // namespace
