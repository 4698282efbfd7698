// The real program: its console output, Esc, a missing display, and real keys and pixels on a private
// display server: Xvfb, or with YARDLOOP_E2E_SESSION a headless sway or a nested weston (Wayland),
// Xvfb with a stale WAYLAND_DISPLAY, or a web page in headless chromium. The program is the build's own, or
// the command line in YARDLOOP_E2E_COMMAND (an installed launcher, a program behind an emulator or in another
// root), started in the test's working folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "tests/e2e/cameras.h"
#include "tests/e2e/desktop_entry.h"
#include "tests/e2e/private_x.h"
#include "tests/e2e/program.h"
#include "tests/e2e/program_output.h"
#include "tests/e2e/screen.h"
#include "tests/support/colours.h"
#include "tests/support/emulation.h"
#include "tests/support/mesa_caps.h"
#include "tests/support/process.h"
#include "tests/support/text.h"

namespace {

// The words between double quotes in text, in order.
std::vector<std::string> quoted_words(const std::string& text)
{
    std::vector<std::string> words;
    for (size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open)) {
        const size_t close = text.find('"', open + 1);
        if (close == std::string::npos)
            break;
        words.push_back(text.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return words;
}

// --- tests ---

TEST(Binary, WithoutADisplayOrOpenGLItSaysWhyAndExitsOne)
{
    if (browser_session())
        GTEST_SKIP() << "a page has no display to take away: see Browser.WithoutWebGL2ItSaysSoAndExitsOne";
    // Nothing listens on display 987; a private server without GLX opens windows but has no OpenGL.
    struct stat st;
    ASSERT_NE(stat("/tmp/.X11-unix/X987", &st), 0) << "display :987 exists";
    PrivateX no_glx({"-extension", "GLX"});
    ASSERT_FALSE(no_glx.display().empty()) << "no private Xvfb without GLX:\n" << no_glx.log();
    const char* no_start = "ERROR: could not start GLFW3";
    const struct {
        const char* what;
        const char* display;
        bool starts;        // GLFW starts, and only the window fails
        const char* reason; // what GLFW's reason names, where it is its own on every system ("": any)
    } cases[] = {
        {"DISPLAY unset", nullptr, false, ""},
        {"DISPLAY at nothing", ":987", false, ":987"},
        {"a display without GLX", no_glx.display().c_str(), true, "GLX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Program program(on_x11(c.display));
        EXPECT_EQ(program.wait(patience()), 1);
        EXPECT_EQ(program.out(), "");
        // GLFW's reason for the last failure, on the line before the program's own.
        std::vector<std::string> lines = lines_of(without_driver_leaks(program.err()));
        if (!c.starts) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], no_start);
            lines.erase(lines.begin());
        }
        ASSERT_EQ(lines.size(), 2u) << program.err();
        EXPECT_EQ(lines[1], "ERROR: could not open window with GLFW3");
        EXPECT_FALSE(lines[0].empty());
        EXPECT_NE(lines[0].rfind("ERROR:", 0), 0u) << lines[0];
        if (!windows_program()) {
            EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        }
    }
}

// A program that ends by itself while the test still drives it fails the test at the next tool the
// test runs, with its exit status and the end of its standard error, instead of at every step's wait.
TEST(Binary, ItsEndBeforeTheTestIsDoneFailsTheNextStepAtOnce)
{
    if (browser_session())
        GTEST_SKIP() << "a page has no display to take away, so it does not end by itself at start";
    Program program(on_x11(nullptr)); // no display: it ends at once
    const auto deadline = Clock::now() + std::chrono::duration<double>(patience());
    while (program.running() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int status = 0;
    try {
        run_tool({"true"}, environment(), &status);
        ADD_FAILURE() << "a tool ran after the program had ended";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("the program ended by itself (exit 1)"), std::string::npos) << what;
        EXPECT_NE(what.find("\n  ERROR: could not open window with GLFW3\n"), std::string::npos) << what;
    }
}

// The program started on a private display server of its own, with its window found.
class InSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = new_screen();
        ASSERT_EQ(screen->failure(), "");
        EnvChanges env = screen->program_env();
        env.insert(env.end(), more_env.begin(), more_env.end());
        program = std::make_unique<Program>(env, out_fd);
        window = screen->find_window(*program);
        ASSERT_FALSE(window.empty()) << "no window titled \"Yardloop 2022\"; " << program->report()
                                     << "server's log:\n"
                                     << screen->log();
        // A launcher must have replaced itself with the program (YARDLOOP_E2E_EXE names its file).
        const char* exe = getenv("YARDLOOP_E2E_EXE");
        if (exe && *exe) {
            EXPECT_EQ(program->exe(), exe) << "the process started is not the program";
        }
    }
    void TearDown() override
    {
        // The program goes before its server.
        program.reset();
        screen.reset();
    }

    // Where the program's standard output goes, when not to its file, and more of its environment
    // (set before SetUp).
    int out_fd = -1;
    EnvChanges more_env;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<Program> program;
    std::string window;
};

TEST_F(InSession, StartsPrintsItsStartupAndEscEndsIt)
{
    // The name that ties the window to the desktop entry. (A Windows program has none: Wine names
    // its X11 window after the executable.)
    if (screen->tells_identity() && !windows_program()) {
        const std::string identity = screen->identity(window);
        printf("the window's identity: %s", identity.c_str());
        EXPECT_EQ(identity, screen->expected_identity());
        // On X11 the desktop ties the window to the entry whose StartupWMClass is the window's class,
        // the second name of WM_CLASS(STRING) = "instance", "class".
        if (identity.rfind("WM_CLASS", 0) == 0) {
            const std::string entry = desktop_entry_path();
            ASSERT_NE(entry, "") << "no single desktop entry in " << YARDLOOP_ROOT << "/packaging";
            const std::vector<std::string> names = quoted_words(identity);
            ASSERT_EQ(names.size(), 2u) << identity;
            EXPECT_EQ(desktop_entry_value(entry, "StartupWMClass"), names[1])
                << "the StartupWMClass of " << entry << " is not the window's class";
        }
    }

    if (browser_session()) {
        // The browser asked for, as it names itself.
        std::string browser = screen->ask_page("browser");
        for (char& c : browser)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(browser.find(web_browser() == "firefox" ? "firefox" : "chrome"), std::string::npos)
            << browser;
        // After Esc the canvas keeps its place and size on the page, and its last picture.
        Image before, after;
        ASSERT_TRUE(screen->grab(window, before));
        const std::string boxes = screen->ask_page("escape e2e_after_escape.png");
        const size_t space = boxes.find(' ');
        EXPECT_EQ(boxes.substr(0, space), boxes.substr(space + 1)) << "the canvas's box before and after Esc";
        int status = 0;
        const std::string ppm =
            run_tool({"convert", "e2e_after_escape.png", "-depth", "8", "ppm:-"}, environment(), &status);
        EXPECT_TRUE(status == 0 && parse_ppm(ppm, after) && after.rgb == before.rgb)
            << "after Esc the canvas no longer shows its last picture (" << after.width << "x" << after.height
            << ")";
    } else {
        screen->keys(window, {"Escape"});
    }
    EXPECT_EQ(program->wait(patience()), 0);
    EXPECT_EQ(without_driver_leaks(program->err()), "");
    expect_startup_output(program->out());
    if (browser_session()) {
        EXPECT_EQ(screen->final_status(), "ended Yardloop has ended.\n");
    }
}

// A browser without WebGL 2, turned off or (as an older browser) with no WebGL2RenderingContext at all:
// the page says so, with the program's own error line where it ran, on the page and in its console;
// status 1. The program never runs on WebGL 1.
TEST(Browser, WithoutWebGL2ItSaysSoAndExitsOne)
{
    if (!browser_session())
        GTEST_SKIP() << "a browser session's test";
    const std::string says =
        "Yardloop could not start: this browser has no WebGL 2, which Yardloop draws with: "
        "open the page in a browser with WebGL 2 turned on";
    // Firefox with WebGL 2 turned off has no WebGL2RenderingContext either: the program does not start.
    const std::string program_line = "ERROR: could not open window with GLFW3";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"webgl2-off", web_browser() == "firefox"
                           ? says + ".\n"
                           : program_line + "\n" + says + " (" + program_line + ").\n"},
        {"no-webgl2", says + ".\n"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Screen> screen = new_browser_screen({"", c.first});
        Program program(screen->program_env());
        EXPECT_EQ(program.wait(patience()), 1) << c.first;
        const std::string status = c.second.substr(c.second.find("Yardloop could not start"));
        EXPECT_EQ(program.err(), c.second) << c.first;
        EXPECT_EQ(program.out(), "") << c.first;
        EXPECT_EQ(screen->final_status(), "failed " + status) << c.first;
    }
}

// A driver whose OpenGL is too old for the shaders, with no OpenGL ES 3.0 to stand in (desktop 2.1
// with GLSL 1.20, ES 2.0: a board of the generation before Raspberry Pi 4's, capped so in Mesa).
class OnADriverTooOldForTheShaders : public InSession {
protected:
    void SetUp() override
    {
        if (browser_session())
            GTEST_SKIP() << "a page's WebGL is the browser's, which Mesa's caps do not reach";
        more_env = mesa({"2.1", "120", "2.0"});
        InSession::SetUp();
    }
};

// The window opens and stays white; the loader's compile message, then once the line that says
// nothing can be drawn; Esc still ends the run with 0.
TEST_F(OnADriverTooOldForTheShaders, TheWindowStaysWhiteAndItSaysSoOnce)
{
    const View start = orbit_view(0.0, 90.0);
    const std::vector<std::string> failed = screen->wait_for(
        window,
        {at(start, "body", {0.0f, 1.225f, 2.0f}, white), at(start, "cab", {0.0f, 2.475f, 2.0f}, white)},
        "e2e_no_program");
    EXPECT_TRUE(failed.empty()) << "window of a driver too old for the shaders:" << joined(failed);
    screen->keys(window, {"Escape"});
    EXPECT_EQ(program->wait(patience()), 0);
    const std::string err = without_driver_leaks(program->err());
    const std::string line =
        "ERROR: no shader program from ../default.vert and ../default.frag: nothing can be drawn\n";
    EXPECT_EQ(err.rfind("Shader compilation failed:(../default.vert) ", 0), 0u) << err;
    ASSERT_GE(err.size(), line.size()) << err;
    EXPECT_EQ(err.find(line), err.size() - line.size()) << err;
}

TEST_F(InSession, EndToEndKeysAndPixels)
{

    // The window: its title and its 640x480 size.
    if (screen->tells_names()) {
        EXPECT_EQ(screen->title_and_size(window), "Yardloop 2022 640x480");
    }

    // Orbit view at start: level from +z; world (x, y) lands on pixel (320 + 16x, 240 - 16y).
    const View start = orbit_view(0.0, 90.0);
    ASSERT_EQ(start.pixel({1.0f, 1.0f, 0.0f}), glm::ivec2(336, 224));
    const std::vector<Probe> orbit_start = {
        {"background", {40, 40}, white},
        at(start, "body", {0.0f, 1.225f, 2.0f}, red),
        at(start, "cab", {0.0f, 2.475f, 2.0f}, green),
        at(start, "tie at z = 10", {1.2f, -0.25f, 10.0f}, tie_red),
        at(start, "rail", {0.625f, -0.125f, 11.0f}, grey),
        at(start, "bottom block", {1.0f, 1.0f, -11.0f}, magenta),
        at(start, "middle block", {0.0f, 4.0f, -11.75f}, green),
        at(start, "top block", {0.0f, 5.0f, -12.125f}, light_blue),
    };
    std::vector<std::string> failed = screen->wait_for(window, orbit_start, "e2e_1_orbit");
    EXPECT_TRUE(failed.empty()) << "orbit view at start:" << joined(failed);

    // P: the riding view from the cab, the funnel straight ahead, the body's top below it, the blocks beyond.
    screen->keys(window, {"p"});
    const View ride = riding_view(0.0f);
    failed = screen->wait_for(window,
                              {
                                  {"funnel", {320, 240}, yellow},
                                  at(ride, "body top", {0.3f, 1.975f, -1.5f}, red),
                                  at(ride, "top block", {0.0f, 5.0f, -12.125f}, light_blue),
                                  at(ride, "bottom block", {1.2f, 1.5f, -11.0f}, magenta),
                                  {"sky", {40, 40}, white},
                              },
                              "e2e_2_riding");
    EXPECT_TRUE(failed.empty()) << "riding view:" << joined(failed);

    // O: the orbit view as it was left.
    screen->keys(window, {"o"});
    failed = screen->wait_for(window, orbit_start, "e2e_3_orbit_again");
    EXPECT_TRUE(failed.empty()) << "orbit view after O:" << joined(failed);

    // Three taps of A and of W: two steps each, azimuth 12 and elevation 102.
    screen->keys(window, {"a", "a", "a", "w", "w", "w"});
    const View turned = orbit_view(12.0, 102.0);
    // Seen from below, the ties hide the lower part of the body: probe its upper band and the cab.
    const glm::vec3 body_front(0.0f, 1.75f, 2.0f), cab_front(0.0f, 2.475f, 2.0f),
        top_front(0.0f, 5.0f, -12.125f);
    failed =
        screen->wait_for(window,
                         {
                             at(turned, "body", body_front, red),
                             at(turned, "cab", cab_front, green),
                             at(turned, "top block", top_front, light_blue),
                             at(turned, "middle block", {0.0f, 3.875f, -11.75f}, green),
                             {"top block, no longer where it was", start.pixel(top_front), light_blue, true},
                         },
                         "e2e_4_turned");
    EXPECT_TRUE(failed.empty()) << "orbit view after A and W:" << joined(failed);

    // Space, then 2 s: the run towards -z passes -9 after about 1.64 s and the train stops at -8.9.
    const auto sent = Clock::now();
    screen->keys(window, {"space"});
    std::this_thread::sleep_until(sent + std::chrono::seconds(2));
    const glm::vec3 moved(0.0f, 0.0f, -8.9f);
    failed = screen->wait_for(window,
                              {
                                  at(turned, "body at -8.9", body_front + moved, red),
                                  at(turned, "cab at -8.9", cab_front + moved, green),
                                  {"body, no longer where it was", turned.pixel(body_front), red, true},
                                  {"cab, no longer where it was", turned.pixel(cab_front), green, true},
                                  at(turned, "top block", top_front, light_blue),
                              },
                              "e2e_5_moved");
    EXPECT_TRUE(failed.empty()) << "after space and 2 s:" << joined(failed);

    screen->keys(window, {"Escape"});
    EXPECT_EQ(program->wait(patience()), 0);
    EXPECT_EQ(without_driver_leaks(program->err()), "");
    expect_startup_output(program->out());
}

// Keys go by their labels on other layouts: the keys are typed by their place on the keyboard (X11
// key codes), and what they do is what their label says. Each layout's keys, in taps:
// - French (AZERTY): the Q key (where a US keyboard has its A) once, then A three times; Z (the US
//   W) once, then W (the US Z) three times: azimuth 12, elevation 102, as A and W alone give.
// - German (QWERTZ): X 15 times takes the radius to 9, far enough that the depth range clips the top
//   block away; Y (the US Z) 15 times leaves it so, and A three times turns the view (so the Y taps
//   are seen to be done); Z (the US Y) 15 times brings the radius back, and the block with it.
TEST(OtherLayouts, KeysActAsTheirLabelsSay)
{
    struct Step {
        std::vector<std::string> key_codes;
        double azimuth, elevation;
        bool top_block_clipped;
    };
    const auto times = [](int n, const std::string& code) { return std::vector<std::string>(n, code); };
    const auto joined_keys = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Key codes of the places: 24 AD01, 25 AD02, 29 AD06, 38 AC01, 52 AB01, 53 AB02.
    const struct {
        const char* layout;
        std::vector<Step> steps;
    } layouts[] = {
        {"fr", {{joined_keys({{"38"}, times(3, "24"), {"25"}, times(3, "52")}), 12.0, 102.0, false}}},
        {"de",
         {{times(15, "53"), 0.0, 90.0, true},
          {joined_keys({times(15, "52"), times(3, "38")}), 12.0, 90.0, true},
          {times(15, "29"), 12.0, 90.0, false}}},
    };
    for (const auto& l : layouts) {
        std::unique_ptr<Screen> screen = new_screen();
        ASSERT_EQ(screen->failure(), "");
        if (!screen->set_layout(l.layout))
            GTEST_SKIP() << "this session cannot change its keyboard's layout";
        Program program(screen->program_env());
        const std::string window = screen->find_window(program);
        ASSERT_FALSE(window.empty()) << "no window titled \"Yardloop 2022\"; " << program.report();
        for (size_t i = 0; i < l.steps.size(); ++i) {
            const Step& s = l.steps[i];
            screen->keys(window, s.key_codes);
            // The body's upper band and the cab show at every step, the top block only in the depth range.
            const View v = orbit_view(s.azimuth, s.elevation);
            const glm::vec3 top(0.0f, 5.0f, -12.125f);
            const std::vector<Probe> probes = {
                at(v, "body", {0.0f, 1.75f, 2.0f}, red),
                at(v, "cab", {0.0f, 2.475f, 2.0f}, green),
                s.top_block_clipped ? at(v, "top block, clipped away", top, white)
                                    : at(v, "top block", top, light_blue),
            };
            const std::string name = std::string("e2e_layout_") + l.layout + "_" + std::to_string(i + 1);
            const std::vector<std::string> failed = screen->wait_for(window, probes, name);
            EXPECT_TRUE(failed.empty()) << l.layout << " layout, step " << i + 1 << ":" << joined(failed);
        }
        screen->keys(window, {"Escape"});
        EXPECT_EQ(program.wait(patience()), 0) << l.layout;
    }
}

// A held key acts on its press, on each repeat and on its release: A held for four repeats turns the
// camera six steps, and three taps of D (two steps each) bring back the very picture of the start.
TEST_F(InSession, HeldKeyActsOnPressRepeatsAndRelease)
{
    // The start picture, once the scene shows.
    const View start_view = orbit_view(0.0, 90.0);
    const glm::vec3 top_front(0.0f, 5.0f, -12.125f);
    Image start;
    ASSERT_TRUE(
        screen->wait_for(window, {at(start_view, "top block", top_front, light_blue)}, "e2e_held_start")
            .empty());
    ASSERT_TRUE(screen->grab(window, start));
    if (!screen->hold(window, "a", 4))
        GTEST_SKIP() << "this session cannot hold a key for an exact number of repeats";
    const View turned = orbit_view(12.0, 90.0);
    std::vector<std::string> failed = screen->wait_for(
        window,
        {
            at(turned, "top block", top_front, light_blue),
            at(turned, "cab", {0.0f, 2.475f, 2.0f}, green),
            {"top block, no longer where it was", orbit_view(0.0, 90.0).pixel(top_front), light_blue, true},
        },
        "e2e_held_turned");
    EXPECT_TRUE(failed.empty()) << "after A held for four repeats:" << joined(failed);

    screen->keys(window, {"d", "d", "d"});
    const auto deadline = Clock::now() + std::chrono::duration<double>(settle());
    Image back;
    while (screen->grab(window, back) && back.rgb != start.rgb && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(back.rgb == start.rgb)
        << "three taps of D after A held for four repeats: not the start picture";

    screen->keys(window, {"Escape"});
    EXPECT_EQ(program->wait(patience()), 0);
}

// A train paused in the middle of its run stands where it was: two pictures a second apart are the
// same, and not the picture from before it ran.
TEST_F(InSession, PausedTrainStandsStill)
{
    // Turned, so that a move along the track shows.
    screen->keys(window, {"a", "a", "a", "w", "w", "w"});
    const View turned = orbit_view(12.0, 102.0);
    ASSERT_TRUE(screen->wait_for(window, {at(turned, "cab", {0.0f, 2.475f, 2.0f}, green)}, "e2e_pause_before")
                    .empty());
    Image before, paused, later;
    ASSERT_TRUE(screen->grab(window, before));

    // Half a second of the run, which takes about 1.64 s to its end, then paused.
    screen->keys(window, {"space"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    screen->keys(window, {"space"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(screen->grab(window, paused));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(screen->grab(window, later));
    EXPECT_FALSE(paused.rgb == before.rgb) << "the train did not move before the pause";
    EXPECT_TRUE(paused.rgb == later.rgb) << "the paused train moved";

    screen->keys(window, {"Escape"});
    EXPECT_EQ(program->wait(patience()), 0);
}

// On a page taller than the browser's window, Space and the arrow keys go to the program and do not
// scroll the page; End still does, so the page could scroll, and once it has, Space and the arrow keys
// (Up among them, which could scroll it back) still leave it where it is.
TEST_F(InSession, SpaceAndArrowKeysDoNotScrollThePage)
{
    if (screen->page_scroll() == -1)
        GTEST_SKIP() << "no page in this session";
    screen->keys(window, {"space", "Down", "Down", "Right", "Left", "Up", "space"});
    // A scroll the keys made would show within a few frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(screen->page_scroll(), 0);
    // End does scroll the page: the keys above could have. The scroll may show a few frames later.
    screen->keys(window, {"End"});
    const auto deadline = Clock::now() + std::chrono::duration<double>(settle());
    while (screen->page_scroll() == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int scrolled = screen->page_scroll();
    EXPECT_GT(scrolled, 0) << "the page cannot scroll, so the keys could not have scrolled it";
    screen->keys(window, {"Up", "space", "Up", "Down", "Left", "Right", "space"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(screen->page_scroll(), scrolled) << "the keys scrolled the page once it was scrolled down";

    screen->keys(window, {"Escape"});
    EXPECT_EQ(program->wait(patience()), 0);
}

TEST_F(InSession, ResizedWindowIsFilledAndUndistorted)
{
    // Stood upright, the window's 480 columns span 30 units and its 640 rows 40: the picture fills it,
    // centred, at 16 pixels per unit both ways; world (x, y) lands on pixel (240 + 16x, 320 - 16y).
    if (!screen->resizable())
        GTEST_SKIP() << "this session does not resize windows";
    ASSERT_TRUE(screen->resize(window, 480, 640)) << "the window could not be resized";
    const View tall = orbit_view(0.0, 90.0, 480, 640);
    ASSERT_EQ(tall.pixel({1.0f, 1.0f, 0.0f}), glm::ivec2(256, 304));
    const std::vector<Probe> probes = {
        at(tall, "body", {0.0f, 1.225f, 2.0f}, red),
        at(tall, "cab", {0.0f, 2.475f, 2.0f}, green),
        at(tall, "top block", {0.0f, 5.0f, -12.125f}, light_blue),
        at(tall, "bottom block", {1.0f, 1.0f, -11.0f}, magenta),
        at(tall, "tie at z = 10", {1.2f, -0.25f, 10.0f}, tie_red),
        // The bottom block is as wide as it is high: 3 units, 48 pixels either way.
        at(tall, "bottom block's left edge", {-1.4f, 2.0f, -11.0f}, magenta),
        at(tall, "beside the bottom block", {-1.7f, 2.0f, -11.0f}, white),
        at(tall, "bottom block's top", {1.2f, 3.0f, -11.0f}, magenta),
        at(tall, "above the bottom block", {1.2f, 3.3f, -11.0f}, white),
    };
    std::vector<std::string> failed = screen->wait_for(window, probes, "e2e_6_resized", glm::ivec2(480, 640));
    EXPECT_TRUE(failed.empty()) << "after resizing to 480x640:" << joined(failed);

    screen->keys(window, {"Escape"});
    EXPECT_EQ(program->wait(patience()), 0);
    EXPECT_EQ(without_driver_leaks(program->err()), "");
}

// --- standard output as a log: a file, a pipe whose reader goes away ---

TEST_F(InSession, StartupLinesAreInTheLogFileWhileTheWindowIsOpen)
{
    // The models are read after the window shows: the lines come within a moment, not at exit.
    const auto deadline = Clock::now() + std::chrono::duration<double>(settle());
    while (lines_of(program->out()).size() < 15 && Clock::now() < deadline && program->running())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(program->running()) << "the program ended before Esc; stderr:\n" << program->err();
    expect_startup_output(program->out());

    screen->keys(window, {"Escape"});
    EXPECT_EQ(program->wait(patience()), 0);
    EXPECT_EQ(without_driver_leaks(program->err()), "");
}

// Standard output on a pipe that the test reads.
class ThroughAPipe : public InSession {
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        reader = fds[0];
        out_fd = fds[1];
        InSession::SetUp();
        close(out_fd); // the program holds the only writing end
        out_fd = -1;
    }
    void TearDown() override
    {
        if (reader >= 0)
            close(reader);
        InSession::TearDown();
    }
    int reader = -1;
};

// Nothing is printed after start-up, so a reader that goes away once it has the start-up lines
// changes nothing: the window stays and Esc ends the run with 0. (Lines held back until exit
// would be written then, into a pipe with no reader, and SIGPIPE would end the run instead.)
TEST_F(ThroughAPipe, ReaderLeavingAfterTheStartupLinesChangesNothing)
{
    const std::vector<std::string> lines = read_lines(reader, 15, settle());
    ASSERT_TRUE(program->running()) << "the program ended before Esc; stderr:\n" << program->err();
    expect_startup_output(joined_lines(lines));
    close(reader);
    reader = -1;

    // The window still answers keys after the reader left.
    screen->keys(window, {"p"});
    std::vector<std::string> failed =
        screen->wait_for(window, {{"funnel", {320, 240}, yellow}}, "pipe_riding");
    EXPECT_TRUE(failed.empty()) << "riding view after the reader left:" << joined(failed);

    screen->keys(window, {"Escape"});
    EXPECT_EQ(program->wait(patience()), 0);
    EXPECT_EQ(without_driver_leaks(program->err()), "");
}

// A pipe whose reader is gone before the program writes: its first start-up line ends it by SIGPIPE,
// as any writer into a closed pipe ends, and a shell reports 128 + 13. So a prompt for a missing
// model that nobody can read never waits on its key either.
TEST(Binary, ReaderGoneBeforeTheStartupLinesEndsItBySigpipe)
{
    if (browser_session())
        GTEST_SKIP() << "a page writes into the browser's console, not into a pipe";
    PrivateX x;
    ASSERT_FALSE(x.display().empty()) << "no private Xvfb:\n" << x.log();
    // The program inherits the default action for SIGPIPE, whatever ran this test.
    signal(SIGPIPE, SIG_DFL);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    Program program(on_x11(x.display().c_str()), fds[1]);
    close(fds[1]);
    if (windows_program()) {
        // Windows has no SIGPIPE: the writes fail, unseen, and the program runs on with its window
        // until Esc, as with a reader that leaves later.
        const std::vector<std::string> env = environment({{"DISPLAY", x.display().c_str()}});
        std::string window;
        const auto deadline = Clock::now() + std::chrono::duration<double>(patience());
        int status = 0;
        while (window.empty() && Clock::now() < deadline && program.running()) {
            const std::vector<std::string> ids = words_of(
                run_tool({"xdotool", "search", "--onlyvisible", "--name", "^Yardloop 2022$"}, env, &status));
            if (!ids.empty())
                window = ids[0];
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_FALSE(window.empty()) << "no window; stderr:\n" << program.err();
        run_tool({"xdotool", "windowfocus", "--sync", window, "key", "Escape"}, env, &status);
        EXPECT_EQ(status, 0) << "xdotool key failed";
        EXPECT_EQ(program.wait(patience()), 0) << "stderr:\n" << program.err();
        return;
    }
    EXPECT_EQ(program.wait(patience()), 128 + SIGPIPE) << "(-1: still running)\nstderr:\n" << program.err();
}

} // namespace
