// Real frames read back from the context, probed at points projected from the scene's geometry, and the
// frame loop's order seen through events put into the window's queue.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <glm/glm.hpp>

#include "app.h"
#include "shell.h"
#include "state.h"
#include "tests/support/colours.h"
#include "tests/support/gl_context.h"
#include "tests/support/probe.h"
#include "tests/support/start_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

// The frame loop's tests put events into the X server's queue: on X11 only (a Windows build runs
// them as a test reported skipped, tests/CMakeLists.txt).
#ifndef _WIN32
// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

// GLFW's access to its X11 display and windows, as glfw3native.h declares it (that header also
// wants the RandR headers, which nothing here uses).
extern "C" {
Display* glfwGetX11Display(void);
Window glfwGetX11Window(GLFWwindow* window);
}
#endif

namespace {

// The camera of the frame just drawn, from that frame's own matrices, rows from the bottom as read back.
View drawn()
{
    return {proj_matrix, camera_matrix, ww, hh, Rows::FROM_BOTTOM};
}

// The pixel that a world point falls on in the frame just drawn.
glm::ivec2 pixel_of(glm::vec3 world)
{
    return drawn().pixel(world);
}

// Each probe's colour in the frame; the probes are made with at(drawn(), ...) once it is drawn.
void expect_probes(const Frame& f, std::initializer_list<Probe> probes)
{
    for (const Probe& p : probes) {
        const glm::ivec2 px = p.pixel;
        ASSERT_TRUE(f.contains(px.x, px.y))
            << p.what << " projects outside the frame, at " << px.x << ", " << px.y;
        const Rgb got = f.at(px.x, px.y);
        EXPECT_TRUE(near(got, p.colour)) << p.what << " at pixel " << px.x << ", " << px.y << " is "
                                         << show(got) << ", expected " << show(p.colour);
    }
}

// Draws one frame of the current state into the bound framebuffer and reads it back.
Frame frame()
{
    display();
    return read_frame(ww, hh);
}

class PixelsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        GLFWwindow* w = gl_window();
        if (!w)
            return;
        testing::internal::CaptureStdout();
        start_scene(w);
        testing::internal::GetCapturedStdout();
        program_ = default_program;
    }

    // Each test starts from the state the program starts with.
    void SetUp() override
    {
        ASSERT_NE(gl_window(), nullptr) << "no OpenGL 4.1 core context";
        ASSERT_NE(program_, 0u) << "the shipped shaders did not build";
        reset_start_state();
        glfwGetFramebufferSize(gl_window(), &ww, &hh);
        glViewport(0, 0, ww, hh);
        update_eye();
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    static GLuint program_;
};
GLuint PixelsTest::program_ = 0;

TEST_F(PixelsTest, StartUpOrbitViewShowsEveryColourOfTheScene)
{
    ASSERT_EQ(ww, 640);
    ASSERT_EQ(hh, 480);
    Frame f = frame();
    // Seen from +z, level with the centre: the train's front over the track's end, the blocks behind.
    const View v = drawn();
    expect_probes(f, {
                         at(v, "sky, upper left", {-12.0f, 10.0f, 0.0f}, white),
                         at(v, "ground, lower right", {12.0f, -10.0f, 0.0f}, white),
                         at(v, "body", {0.0f, 1.2f, 2.0f}, red),
                         at(v, "cab", {0.0f, 2.5f, 2.0f}, green),
                         at(v, "end tie, outside the rails", {1.2f, -0.25f, 10.125f}, tie_red),
                         at(v, "end tie, between the rails", {0.0f, -0.25f, 10.125f}, tie_red),
                         at(v, "+x rail's end", {0.625f, -0.125f, 11.0f}, grey),
                         at(v, "-x rail's end", {-0.625f, -0.125f, 11.0f}, grey),
                         at(v, "bottom block", {1.2f, 1.0f, -11.0f}, magenta),
                         at(v, "middle block", {0.0f, 4.0f, -11.75f}, green),
                         at(v, "top block", {0.0f, 5.0f, -12.125f}, light_blue),
                         at(v, "above the top block", {0.0f, 5.7f, -12.125f}, white),
                     });
}

TEST_F(PixelsTest, RidingViewLooksOverTheFunnelAtTheBlocks)
{
    proj = RIDING_VIEW;
    Frame f = frame();
    // The picture's centre lies on the line of sight, which runs through the funnel.
    const Rgb centre = f.at(ww / 2, hh / 2);
    EXPECT_TRUE(near(centre, yellow)) << "centre is " << show(centre);
    const View v = drawn();
    expect_probes(f, {
                         at(v, "funnel", {0.0f, 2.475f, -0.75f}, yellow),
                         at(v, "body's top in front of the smokestack", {0.0f, 1.975f, 0.0f}, red),
                         at(v, "bottom block beside the smokestack", {1.1f, 1.0f, -11.0f}, magenta),
                         at(v, "middle block above the funnel", {0.5f, 4.4f, -11.75f}, green),
                         at(v, "top block", {0.0f, 5.0f, -12.125f}, light_blue),
                         at(v, "sky above the blocks", {0.0f, 6.5f, -12.5f}, white),
                         at(v, "beside the bottom block", {2.5f, 1.0f, -11.0f}, white),
                     });
    // The cab around the eye is nearer than the near plane and does not show.
    size_t cab = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (near(f.at(x, y), green))
                ++cab;
    EXPECT_LT(cab, static_cast<size_t>(f.width * f.height / 20)) << "the cab fills the view";
}

TEST_F(PixelsTest, TrainAfterItsRunToTheMinusZEnd)
{
    // One long step of the animation carries the train past -9; it is placed at -8.9 and stops.
    animate = true;
    elTime = 0.0;
    animate_train(2.0);
    ASSERT_FALSE(animate);
    ASSERT_EQ(train_pos.z, -8.9f);
    const float z = train_pos.z;

    // From the +x side the train's run shows as a shift across the picture.
    azimuth = 90.0f;
    update_eye();
    Frame side = frame();
    const View v = drawn();
    expect_probes(side, {
                            at(v, "body at its new place", {0.5f, 1.6f, z - 1.0f}, red),
                            at(v, "cab at its new place", {0.5f, 2.5f, z + 1.25f}, green),
                            at(v, "funnel at its new place", {0.0f, 2.65f, z - 0.75f}, yellow),
                            at(v, "where the body stood", {0.5f, 1.6f, 0.0f}, white),
                            at(v, "where the cab stood", {0.5f, 2.5f, 1.25f}, white),
                            at(v, "bottom block beyond the train", {1.5f, 1.6f, -12.5f}, magenta),
                        });

    // From the cab the blocks are now close ahead.
    proj = RIDING_VIEW;
    Frame ride = frame();
    const Rgb centre = ride.at(ww / 2, hh / 2);
    EXPECT_TRUE(near(centre, yellow)) << "centre is " << show(centre);
    const View riding = drawn();
    expect_probes(ride, {
                            at(riding, "bottom block", {1.117f, 2.14f, -11.0f}, magenta),
                            at(riding, "middle block", {0.0f, 3.705f, -11.75f}, green),
                            at(riding, "top block", {0.0f, 5.191f, -12.125f}, light_blue),
                        });
    // The bottom block's face now spans over a third of the picture's width.
    glm::ivec2 left = pixel_of({-1.5f, 1.0f, -11.0f}), right = pixel_of({1.5f, 1.0f, -11.0f});
    EXPECT_GT(right.x - left.x, ww / 3);
}

// An off-screen target of any size, so a wheel can be seen large enough to show its spokes.
struct Target {
    GLuint fbo = 0, colour = 0, depth = 0;
    Target(int w, int h)
    {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &colour);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        glViewport(0, 0, w, h);
        ww = w;
        hh = h;
    }
    bool complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
    ~Target()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &colour);
        glDeleteRenderbuffers(1, &depth);
    }
};

size_t differing_pixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        if (!near({a[i], a[i + 1], a[i + 2]}, {b[i], b[i + 1], b[i + 2]}))
            ++n;
    return n;
}

TEST_F(PixelsTest, SpokePatternTurnsWithTheWheelAndRepeatsEverySixtyDegrees)
{
    // Side view from +x at 64 pixels per unit: the near front wheel's hub, 0.9 across.
    Target target(2560, 1920);
    ASSERT_TRUE(target.complete());
    azimuth = 90.0f;
    update_eye();
    const glm::vec3 hub(0.65f, 0.525f, 1.4f);
    // A point a quarter unit from the hub, turned by deg about +x from straight up.
    auto spoke_point = [&](float deg) {
        float a = glm::radians(deg);
        return hub + 0.25f * glm::vec3(0.0f, std::cos(a), std::sin(a));
    };

    std::vector<uint8_t> regions[3];
    const float angles[3] = {0.0f, 30.0f, 60.0f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("wheel_ang " + std::to_string(angles[i]));
        wheel_ang = angles[i];
        display();
        // Only the square around the hub is read back.
        glm::ivec2 c = pixel_of(hub);
        Frame f = read_frame(64, 64, c.x - 32, c.y - 32);
        // Half-spokes every 60 degrees from wheel_ang; the red body shows between them (upper half).
        const float w = angles[i];
        const View v = drawn();
        expect_probes(f, {
                             at(v, "half-spoke at +0", spoke_point(w), black),
                             at(v, "half-spoke at +60", spoke_point(w + 60.0f), black),
                             at(v, "half-spoke at -60", spoke_point(w - 60.0f), black),
                             at(v, "gap at +30", spoke_point(w + 30.0f), red),
                             at(v, "gap at -30", spoke_point(w - 30.0f), red),
                             at(v, "hub", hub, black),
                         });
        regions[i] = f.rgba;
    }
    const size_t total = regions[0].size() / 4;
    EXPECT_GT(differing_pixels(regions[0], regions[1]), total / 10) << "30 degrees should change the pattern";
    EXPECT_LT(differing_pixels(regions[0], regions[2]), total / 200)
        << "60 degrees should repeat the pattern";
}

// The bottom block's face seen from +z: its width on the row through the cab, its height beside it.
glm::ivec2 bottom_block_extent(const Frame& f)
{
    glm::ivec2 row = pixel_of({1.2f, 2.8f, -11.0f});
    glm::ivec2 col = row;
    int first = -1, last = -1;
    for (int x = 0; x < f.width; ++x)
        if (near(f.at(x, row.y), magenta)) {
            if (first < 0)
                first = x;
            last = x;
        }
    int bottom = -1, top = -1;
    for (int y = 0; y < f.height; ++y)
        if (near(f.at(col.x, y), magenta)) {
            if (bottom < 0)
                bottom = y;
            top = y;
        }
    return glm::ivec2(first < 0 ? 0 : last - first + 1, bottom < 0 ? 0 : top - bottom + 1);
}

// A shader program that failed to build is 0: its five locations are -1 without asking GL (which sets
// GL_INVALID_VALUE for program 0 on the desktop and throws in a browser), and its frames show only
// the background.
TEST_F(PixelsTest, ProgramZeroHasNoLocationsAndDrawsNothing)
{
    look_up_locations(0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "GL was asked for locations of program 0";
    for (GLint location :
         {default_vPos, default_vCol, default_proj_mat_loc, default_cam_mat_loc, default_model_mat_loc})
        EXPECT_EQ(location, -1);

    default_program = 0;
    Frame f = frame();
    const View v = drawn();
    expect_probes(f, {
                         at(v, "body", {0.0f, 1.225f, 2.0f}, white),
                         at(v, "cab", {0.0f, 2.475f, 2.0f}, white),
                         at(v, "top block", {0.0f, 5.0f, -12.125f}, white),
                     });
    // The draws with location -1 set GL's error flags, as they do in the program; they are cleared here.
    while (glGetError() != GL_NO_ERROR) {
    }

    default_program = program_;
    look_up_locations(program_);
    EXPECT_GE(default_vPos, 0);
    EXPECT_GE(default_model_mat_loc, 0);
}

// A shader program that cannot be built: the loader's own message where it has one, then the
// program's line naming both files, once, on standard error; program 0. Each case starts up in a run
// folder whose parent holds the models and the shaders as the case has them.
TEST_F(PixelsTest, WithoutAShaderProgramStartUpSaysSoOnce)
{
    const std::string line =
        "ERROR: no shader program from ../default.vert and ../default.frag: nothing can be drawn\n";
    const char* const broken =
        "#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = colour; }\n";
    const struct {
        const char* what;
        bool vert, frag;         // whether the file is there
        const char* frag_text;   // the fragment shader's text (null: the shipped one)
        const char* loader_says; // how the loader's own message begins ("": it says nothing)
    } cases[] = {
        {"fragment shader missing", true, false, nullptr, ""},
        {"vertex shader missing", false, true, nullptr, ""},
        {"fragment shader that does not compile", true, true, broken,
         "Shader compilation failed:(../default.frag) "},
    };
    // The program built at start-up goes back in place, whatever fails below.
    struct Restore {
        ~Restore()
        {
            default_program = program_;
            look_up_locations(program_);
        }
    } restore;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root("yardloop-noprogram");
        std::filesystem::copy(std::string(YARDLOOP_ROOT) + "/models", root.path() + "/models");
        if (c.vert)
            root.write("default.vert", read_file("../default.vert"));
        if (c.frag)
            root.write("default.frag", c.frag_text ? c.frag_text : read_file("../default.frag"));
        const std::string run = root.path() + "/run";
        ASSERT_TRUE(std::filesystem::create_directory(run)) << run;

        // The program's whole start-up, run from there.
        const std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::current_path(run);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        start_scene(gl_window());
        const std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        std::filesystem::current_path(here);

        // The line comes once, last.
        EXPECT_EQ(default_program, 0u);
        ASSERT_GE(err.size(), line.size()) << err;
        EXPECT_EQ(err.find(line), err.size() - line.size()) << err;
        if (*c.loader_says)
            EXPECT_EQ(err.rfind(c.loader_says, 0), 0u) << err;
        else
            EXPECT_EQ(err, line);
    }
}

TEST_F(PixelsTest, TallWindowStaysUndistorted)
{
    Frame wide = frame();
    glm::ivec2 wide_extent = bottom_block_extent(wide);
    // 3 units at 16 pixels per unit, as wide as high.
    EXPECT_NEAR(wide_extent.x, 48, 2);
    EXPECT_NEAR(wide_extent.y, 48, 2);

    // Turn the window upright: the resize handler that start-up installed hears of it in the event poll.
    GLFWwindow* w = gl_window();
    auto resize = [w](int width, int height) {
        glfwSetWindowSize(w, width, height);
        for (int i = 0; i < 200 && (ww != width || hh != height); ++i) {
            glfwPollEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // As in the frame loop, a buffer swap lies between the resize and the next frame drawn.
        glfwSwapBuffers(w);
    };
    resize(480, 640);
    ASSERT_EQ(ww, 480) << "the framebuffer-size callback did not report the new width";
    ASSERT_EQ(hh, 640) << "the framebuffer-size callback did not report the new height";
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 480);
    EXPECT_EQ(viewport[3], 640);
    Frame tall = frame();
    glm::ivec2 tall_extent = bottom_block_extent(tall);

    // The shorter side still spans 30 units, so the block keeps its size and shape.
    EXPECT_NEAR(tall_extent.x, 48, 2);
    EXPECT_NEAR(tall_extent.y, 48, 2);
    const View v = drawn();
    expect_probes(tall, {
                            at(v, "cab", {0.0f, 2.5f, 2.0f}, green),
                            at(v, "top block", {0.0f, 5.0f, -12.125f}, light_blue),
                            at(v, "far above, still inside the taller view", {0.0f, 18.0f, 0.0f}, white),
                        });
    resize(640, 480);
    EXPECT_EQ(ww, 640);
    EXPECT_EQ(hh, 480);
}

// --- the frame loop ---
#ifndef _WIN32

// Puts a tap (press and release) of a key into the window's event queue, as the X server delivers a
// key to the window: the next event poll, and no earlier call, hands it to the key callback.
void queue_tap(GLFWwindow* window, KeySym key)
{
    Display* display = glfwGetX11Display();
    for (int type : {KeyPress, KeyRelease}) {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.display = display;
        e.xkey.window = glfwGetX11Window(window);
        e.xkey.root = DefaultRootWindow(display);
        e.xkey.time = CurrentTime;
        e.xkey.same_screen = True;
        e.xkey.keycode = XKeysymToKeycode(display, key);
        XSendEvent(display, e.xkey.window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    // Once the server has answered, both events wait in the client's queue.
    XSync(display, False);
}

// Asks for a new window size and waits until the server has made it: the resize event then waits
// in the queue for the next event poll.
void queue_resize(GLFWwindow* window, int width, int height)
{
    glfwSetWindowSize(window, width, height);
    int w = 0, h = 0;
    for (int i = 0; i < 200 && (w != width || h != height); ++i) {
        glfwGetWindowSize(window, &w, &h); // a round trip to the server
        if (w != width || h != height)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XSync(glfwGetX11Display(), False);
}

// Whether a projection is the orbit view's orthographic one (no perspective divide).
bool orthographic(const glm::mat4& m)
{
    return m[2][3] == 0.0f && m[3][3] == 1.0f;
}

// Where the camera of the frame just drawn puts a world point.
glm::vec3 in_camera(glm::vec3 world)
{
    return glm::vec3(camera_matrix * glm::vec4(world, 1.0f));
}

// Xlib's answer to a failed request, kept instead of ending the process as its default handler does.
int x_error = 0;
int keep_x_error(Display*, XErrorEvent* e)
{
    x_error = e->error_code;
    return 0;
}

// What the X server shows in the window, as a frame read back from GL would hold it; empty (and a
// failure) when the server cannot give it.
Frame window_picture(GLFWwindow* window)
{
    Display* display = glfwGetX11Display();
    XSync(display, False);
    x_error = 0;
    XErrorHandler previous = XSetErrorHandler(keep_x_error);
    XImage* image = XGetImage(display, glfwGetX11Window(window), 0, 0, static_cast<unsigned>(ww),
                              static_cast<unsigned>(hh), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    Frame f;
    if (image == nullptr) {
        ADD_FAILURE() << "the X server did not give the window's picture (error " << x_error << ")";
        return f;
    }
    f.width = ww;
    f.height = hh;
    f.rgba.assign(static_cast<size_t>(ww) * hh * 4, 0);
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < ww; ++x) {
            const unsigned long p = XGetPixel(image, x, hh - 1 - y); // X counts rows from the top
            uint8_t* q = &f.rgba[(static_cast<size_t>(y) * ww + x) * 4];
            q[0] = static_cast<uint8_t>((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
            q[1] = static_cast<uint8_t>((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
            q[2] = static_cast<uint8_t>((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            q[3] = 255;
        }
    XDestroyImage(image);
    return f;
}

class FrameLoop : public PixelsTest {
protected:
    void SetUp() override
    {
        PixelsTest::SetUp();
        // Nothing left over from earlier tests waits in the queue.
        XSync(glfwGetX11Display(), False);
        glfwPollEvents();
        glfwGetFramebufferSize(gl_window(), &ww, &hh);
        glViewport(0, 0, ww, hh);
    }
};

// A frame draws the state from before its events: a key that changes the view, taken by this
// pass's event poll, shows in the next frame.
TEST_F(FrameLoop, AKeyShowsInTheNextFrame)
{
    GLFWwindow* w = gl_window();
    run_frame(w);
    ASSERT_TRUE(orthographic(proj_matrix));

    queue_tap(w, XK_p);
    run_frame(w);
    EXPECT_EQ(proj, RIDING_VIEW) << "the frame's event poll did not take the P key";
    EXPECT_TRUE(orthographic(proj_matrix)) << "the frame that took the P key drew the riding view";

    run_frame(w);
    EXPECT_FALSE(orthographic(proj_matrix)) << "the frame after the P key did not draw the riding view";
}

// A resize taken by a pass's event poll changes the picture's shape from the next frame on.
TEST_F(FrameLoop, AResizeShowsInTheNextFrame)
{
    GLFWwindow* w = gl_window();
    ASSERT_EQ(ww, 640);
    ASSERT_EQ(hh, 480);
    run_frame(w);
    const glm::mat4 wide = proj_matrix;

    queue_resize(w, 480, 640);
    run_frame(w);
    EXPECT_EQ(ww, 480) << "the frame's event poll did not take the resize";
    EXPECT_EQ(hh, 640) << "the frame's event poll did not take the resize";
    EXPECT_EQ(proj_matrix, wide) << "the frame that took the resize drew the new shape";

    run_frame(w);
    // Upright, the 30 units span the width: x is scaled more than y.
    EXPECT_GT(proj_matrix[0][0], proj_matrix[1][1]) << "the frame after the resize kept the old shape";

    queue_resize(w, 640, 480);
    run_frame(w);
    EXPECT_EQ(ww, 640);
    EXPECT_EQ(hh, 480);
}

// The animation step comes after the frame is drawn and after the event poll: a running train is
// drawn where it stood, then moved; a press that pauses it in the same pass stops it before it moves.
TEST_F(FrameLoop, TheTrainMovesAfterTheFrameAndAfterTheEvents)
{
    GLFWwindow* w = gl_window();
    proj = RIDING_VIEW; // the riding camera moves with the train
    animate = true;
    elTime = glfwGetTime() - 1.0; // a second of running waits to be taken
    run_frame(w);
    const float moved = train_pos.z;
    EXPECT_LT(moved, -5.0f) << "the frame did not step the train";
    EXPECT_NEAR(glm::length(in_camera({0.0f, 2.475f, 1.25f})), 0.0f, 1e-5f)
        << "the frame drew the train after its step, not where it stood";

    run_frame(w);
    EXPECT_NEAR(glm::length(in_camera({0.0f, 2.475f, moved + 1.25f})), 0.0f, 1e-5f)
        << "the next frame did not draw the train where the step left it";

    // Running again with a second to take, and a press of the space bar waiting: the poll pauses
    // the train before the step could move it. (The train is set running anew: under emulation the
    // second pass alone may take long enough to end its run at the track's end.)
    animate = true;
    const float paused_at = train_pos.z = 0.0f; // a second's run from here stays inside the track
    elTime = glfwGetTime() - 1.0;
    queue_tap(w, XK_space);
    run_frame(w);
    EXPECT_FALSE(animate) << "the frame's event poll did not take the space bar";
    EXPECT_EQ(train_pos.z, paused_at) << "the train moved in the pass whose events paused it";
}

// The frame a pass draws is the one it presents: the front buffer shows it once the pass is over.
TEST_F(FrameLoop, APassPresentsTheFrameItDrew)
{
    // What a pass presents is the window's own picture, which only a shown window has; it is
    // shown in the screen's far corner, above the windows of tests that run beside this one.
    GLFWwindow* w = gl_window();
    Display* display = glfwGetX11Display();
    const Screen* screen = DefaultScreenOfDisplay(display);
    glfwSetWindowPos(w, WidthOfScreen(screen) - ww, HeightOfScreen(screen) - hh);
    glfwShowWindow(w);
    XRaiseWindow(display, glfwGetX11Window(w));
    XSync(display, False);

    // A riding view, then an orbit view: the window must show the orbit view.
    proj = RIDING_VIEW;
    run_frame(w);
    proj = ORBIT_VIEW;
    run_frame(w);
    Frame f = window_picture(w);
    glfwHideWindow(w);
    XSync(display, False);
    if (f.rgba.empty())
        return;
    SCOPED_TRACE("what the window shows after the pass that drew the orbit view");
    const View v = drawn();
    expect_probes(f, {at(v, "body, seen from the orbit view", {0.0f, 1.2f, 2.0f}, red),
                      at(v, "sky, upper left", {-12.0f, 10.0f, 0.0f}, white)});
}

#endif

} // namespace
