// The web page around the program, in a browser session only: the keys' buttons on a phone's touch
// screen, the picture at a pixel ratio of 2, a text field of an embedding page, a lost WebGL context, and
// the failures a user meets when the page or its files cannot be had, said with what to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/cameras.h"
#include "tests/e2e/program.h"
#include "tests/e2e/screen.h"
#include "tests/support/colours.h"
#include "tests/support/emulation.h"

namespace {

// The value of "name=VALUE" among the words of a driver's answer; "" when absent.
std::string value_of(const std::string& answer, const std::string& name)
{
    std::istringstream words(answer);
    for (std::string word; words >> word;)
        if (word.rfind(name + "=", 0) == 0)
            return word.substr(name.size() + 1);
    return "";
}

// "WxH" or "WxH+X+Y" as numbers.
std::vector<double> numbers_of(const std::string& text)
{
    std::vector<double> n;
    std::istringstream in(text);
    for (double v; in >> v;) {
        n.push_back(v);
        in.ignore(1); // x, + or /
    }
    return n;
}

// The page opened in a browser of the session's kind, with its program started.
struct Page {
    explicit Page(const PageOptions& options) : screen(new_browser_screen(options))
    {
        program = std::make_unique<Program>(screen->program_env());
        window = screen->find_window(*program);
    }
    ~Page()
    {
        program.reset();
        screen.reset();
    }
    Image grab()
    {
        Image img;
        EXPECT_TRUE(screen->grab(window, img));
        return img;
    }
    // The picture once it holds still (a key's effect shows within a frame or two).
    Image settled()
    {
        Image last = grab();
        const auto deadline = Clock::now() + std::chrono::duration<double>(settle());
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            Image now = grab();
            if (now.rgb == last.rgb || Clock::now() > deadline)
                return now;
            last = now;
        }
    }
    // The page's layout once the canvas's drawing buffer is the given size (or settle() ran out).
    std::string layout_with_buffer(const std::string& buffer)
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(settle());
        std::string layout = screen->ask_page("layout");
        while (value_of(layout, "buffer") != buffer && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            layout = screen->ask_page("layout");
        }
        return layout;
    }
    void escape()
    {
        screen->keys(window, {"Escape"});
        EXPECT_EQ(program->wait(patience()), 0);
    }
    std::unique_ptr<Screen> screen;
    std::unique_ptr<Program> program;
    std::string window;
};

#define SKIP_UNLESS_BROWSER()                                                                                \
    if (!browser_session())                                                                                  \
    GTEST_SKIP() << "a browser session's test"

// On a phone (390x844, pixel ratio 3, touch only) the page fits the screen's width with the picture
// sharp and the keys' buttons below it, and the buttons do what the keyboard does: taps give the
// keyboard's pictures, a held button repeats like a held key and lets go when the finger leaves it,
// nothing scrolls or is selected meanwhile, Space starts and stops the train, a tap on the picture does
// nothing.
TEST(Page, OnAPhoneTheButtonsGiveTheKeyboardsPictures)
{
    SKIP_UNLESS_BROWSER();
    if (web_browser() != "chromium")
        GTEST_SKIP() << "a touch screen is emulated by chromium only";
    Page page({"390x844@3 touch", ""});
    ASSERT_EQ(page.window, "canvas") << page.program->report();

    // The layout: no sideways scrolling, a 4:3 box within the screen, the drawing buffer its device
    // pixels, nine buttons of a finger's size below the picture.
    const std::string layout = page.screen->ask_page("layout");
    const std::vector<double> box = numbers_of(value_of(layout, "box")),
                              buffer = numbers_of(value_of(layout, "buffer"));
    ASSERT_EQ(box.size(), 4u) << layout;
    ASSERT_EQ(buffer.size(), 2u) << layout;
    EXPECT_EQ(value_of(layout, "page"), "390/390") << layout;
    EXPECT_LE(box[2] + box[0], 390.0) << layout;
    EXPECT_NEAR(box[0] * 3.0 / 4.0, box[1], 0.5) << layout;
    EXPECT_NEAR(buffer[0], box[0] * 3.0, 1.0) << layout;
    EXPECT_NEAR(buffer[1], box[1] * 3.0, 1.0) << layout;
    const std::vector<double> keys = numbers_of(value_of(layout, "keys")),
                              button = numbers_of(value_of(layout, "button"));
    ASSERT_EQ(keys.size(), 2u) << layout;
    ASSERT_EQ(button.size(), 2u) << layout;
    EXPECT_GE(keys[1], box[3] + box[1]) << "the keys are not below the picture: " << layout;
    EXPECT_GE(button[0], 40.0) << layout;
    EXPECT_GE(button[1], 40.0) << layout;
    EXPECT_EQ(value_of(layout, "buttons"), "9") << layout;
    EXPECT_EQ(value_of(layout, "names"), "Space,O,P,A,D,W,S,X,Z") << layout;

    // Taps of A and W, then the keyboard's D and S back to the start, and its A and W to the taps' picture.
    const Image start = page.settled();
    EXPECT_EQ(page.screen->ask_page("tap a a a w w w"), "6 6");
    const Image tapped = page.settled();
    EXPECT_FALSE(tapped.rgb == start.rgb) << "taps of A and W did not turn the camera";
    page.screen->keys(page.window, {"d", "d", "d", "s", "s", "s"});
    EXPECT_TRUE(page.settled().rgb == start.rgb) << "the keyboard's D and S did not undo the taps of A and W";
    page.screen->keys(page.window, {"a", "a", "a", "w", "w", "w"});
    EXPECT_TRUE(page.settled().rgb == tapped.rgb) << "the keyboard's A and W did not give the taps' picture";

    // A held for 1.2 s, then the finger slides 150 px up, off the button: one press, repeats, and one
    // release as it leaves, before it is lifted; the keyboard's D held for as many repeats undoes it.
    const std::vector<double> held = numbers_of(page.screen->ask_page("press a 1200 150"));
    ASSERT_EQ(held.size(), 4u);
    EXPECT_GE(held[0], 10.0) << "key-downs while A's button was held: the repeats did not come";
    EXPECT_EQ(held[1], 1.0) << "key-ups of A's button once the finger had left it";
    EXPECT_EQ(held[2], 0.0) << "the page scrolled while a button was held";
    EXPECT_EQ(held[3], 0.0) << "text was selected while a button was held";
    EXPECT_FALSE(page.settled().rgb == tapped.rgb) << "A's held button did not turn the camera";
    if (held[0] >= 1.0) {
        ASSERT_TRUE(page.screen->hold(page.window, "d", static_cast<int>(held[0]) - 1));
        EXPECT_TRUE(page.settled().rgb == tapped.rgb) << "D held as long as A's button did not undo it";
    }

    // Space's button: the train runs half a second, then stands still; a tap on the picture changes nothing.
    EXPECT_EQ(page.screen->ask_page("tap space"), "1 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(page.screen->ask_page("tap space"), "1 1");
    const Image paused = page.settled();
    EXPECT_FALSE(paused.rgb == tapped.rgb) << "the train did not move after Space's button";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    page.screen->ask_page("tap canvas");
    EXPECT_TRUE(page.settled().rgb == paused.rgb)
        << "the train moved after Space's second tap, or the tap on the picture acted";

    page.escape();
}

// At a pixel ratio of 2 (on a wide screen, the keys beside the picture) the drawing buffer is 1280x960
// behind the 640x480 box, and its pictures are a 1280x960 rendering's at a ratio of 1 to the pixel: at
// start, turned and in the riding view, also after the ratio went to 1 and back.
TEST(Page, AtPixelRatioTwoThePicturesAreA1280x960Rendering)
{
    SKIP_UNLESS_BROWSER();
    std::vector<Image> sharp, reference;
    const std::vector<std::vector<std::string>> steps = {{}, {"a", "a", "a", "w", "w", "w"}, {"p"}};
    {
        Page page({"1400x1100@2", ""});
        ASSERT_EQ(page.window, "canvas") << page.program->report();
        const std::string layout = page.layout_with_buffer("1280x960");
        EXPECT_EQ(value_of(layout, "buffer"), "1280x960") << layout;
        EXPECT_EQ(value_of(layout, "box").substr(0, 7), "640x480") << layout;
        // On a wide screen the keys are beside the picture.
        const std::vector<double> box = numbers_of(value_of(layout, "box")),
                                  keys = numbers_of(value_of(layout, "keys"));
        ASSERT_EQ(box.size(), 4u) << layout;
        ASSERT_EQ(keys.size(), 2u) << layout;
        EXPECT_GE(keys[0], box[2] + box[0]) << "the keys are not beside the picture: " << layout;
        const View start = orbit_view(0.0, 90.0, 1280, 960);
        EXPECT_TRUE(page.screen
                        ->wait_for(page.window, {at(start, "top block", {0.0f, 5.0f, -12.125f}, light_blue)},
                                   "page_ratio_2", glm::ivec2(1280, 960))
                        .empty());
        // The ratio goes to 1 and back to 2, as a window moved to another screen and back. (Chromium's
        // emulated ratio reaches neither media queries nor the device-pixel box: firefox's does.)
        if (web_browser() == "firefox") {
            page.screen->ask_page("ratio 1");
            EXPECT_EQ(value_of(page.layout_with_buffer("640x480"), "buffer"), "640x480") << "at a ratio of 1";
            page.screen->ask_page("ratio 2");
            EXPECT_EQ(value_of(page.layout_with_buffer("1280x960"), "buffer"), "1280x960") << "at 2 again";
        } else {
            printf("the change of pixel ratio is tested in firefox only\n");
        }
        for (const auto& keys : steps) {
            if (!keys.empty())
                page.screen->keys(page.window, keys);
            sharp.push_back(page.settled());
        }
        page.escape();
    }
    {
        Page page({"1400x1100@1", ""});
        ASSERT_EQ(page.window, "canvas") << page.program->report();
        ASSERT_TRUE(page.screen->resize(page.window, 1280, 960));
        EXPECT_EQ(value_of(page.layout_with_buffer("1280x960"), "buffer"), "1280x960");
        for (const auto& keys : steps) {
            if (!keys.empty())
                page.screen->keys(page.window, keys);
            reference.push_back(page.settled());
        }
        page.escape();
    }
    ASSERT_EQ(sharp.size(), reference.size());
    const char* names[] = {"at start", "turned", "riding"};
    for (size_t i = 0; i < sharp.size(); ++i) {
        EXPECT_EQ(sharp[i].width, 1280) << names[i];
        EXPECT_EQ(sharp[i].height, 960) << names[i];
        EXPECT_TRUE(sharp[i].rgb == reference[i].rgb) << names[i] << ": not the 1280x960 rendering's picture";
    }
    EXPECT_FALSE(sharp[0].rgb == sharp[1].rgb) << "the keys did not change the picture";
}

// Keys typed into a text field of a page that embeds the program reach the field, Space included, and
// neither the program nor the page's scrolling; keys elsewhere still reach the program.
TEST(Page, KeysTypedIntoATextFieldReachTheField)
{
    SKIP_UNLESS_BROWSER();
    Page page({"", ""});
    ASSERT_EQ(page.window, "canvas") << page.program->report();
    const Image start = page.settled();
    EXPECT_EQ(page.screen->ask_page("field aaa www zzz"), "aaa www zzz");
    EXPECT_EQ(page.screen->page_scroll(), 0);
    EXPECT_TRUE(page.settled().rgb == start.rgb) << "keys typed into the field reached the program";
    page.screen->keys(page.window, {"a"});
    EXPECT_FALSE(page.settled().rgb == start.rgb) << "a key outside the field no longer reaches the program";
    page.escape();
}

// A lost WebGL context is said on the status line; Esc still ends the run.
TEST(Page, ALostContextIsOnTheStatusLine)
{
    SKIP_UNLESS_BROWSER();
    Page page({"", ""});
    ASSERT_EQ(page.window, "canvas") << page.program->report();
    page.screen->ask_page("losecontext");
    const auto deadline = Clock::now() + std::chrono::duration<double>(settle());
    std::string status = page.screen->ask_page("status");
    while (status.rfind("running", 0) == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        status = page.screen->ask_page("status");
    }
    EXPECT_EQ(status.rfind("failed Yardloop stopped drawing: the browser took its WebGL context away", 0), 0u)
        << status;
    page.escape();
}

// A program without a shader program (here its fragment shader missing from the page's files) says so
// once, on standard error and on the status line, and runs on: Esc ends it with 0.
TEST(Page, NoShaderProgramIsOnTheStatusLine)
{
    SKIP_UNLESS_BROWSER();
    Page page({"", "rename yardloop.js /default.frag /nothing.frag"});
    const std::string line =
        "ERROR: no shader program from ../default.vert and ../default.frag: nothing can be drawn";
    EXPECT_EQ(page.screen->ask_page("status"), "error " + line);
    page.escape();
    EXPECT_EQ(page.program->err(), line + "\n");
}

// A page opened so that its program cannot start ends at once with status 1, its status line and the
// console naming what failed and what to do. (A browser without WebGL 2:
// Browser.WithoutWebGL2ItSaysSoAndExitsOne.)
TEST(Page, AFailedStartNamesWhatFailedAndTheFix)
{
    SKIP_UNLESS_BROWSER();
    struct Case {
        std::string fault;
        std::vector<std::string> says;
    };
    const std::vector<Case> cases = {
        {"file",
         {"the page was opened from a file",
          "serve the folder with any web server, for example `python3 -m http.server`"}},
        {"no-final-slash",
         {"yardloop.", "could not be loaded: the server answered 404",
          "add the final / (http://127.0.0.1:", "/yardloop/)"}},
        {"missing yardloop.data",
         {"yardloop.data could not be loaded: the server answered 404", "serve the whole folder"}},
        {"page yardloop.wasm", {"yardloop.wasm is no WebAssembly but", "served as text/html"}},
        {"cut yardloop.wasm", {"yardloop.wasm is broken: "}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Screen> screen = new_browser_screen({"", c.fault});
        Program program(screen->program_env());
        EXPECT_EQ(program.wait(patience()), 1) << c.fault;
        const std::string status = screen->final_status();
        EXPECT_EQ(status.rfind("failed Yardloop could not start: ", 0), 0u) << c.fault << ": " << status;
        for (const std::string& words : c.says)
            EXPECT_NE(status.find(words), std::string::npos) << c.fault << ": " << status;
        // The console has the same words (after the program's own error line, where it wrote one).
        const std::string words = status.substr(std::min(status.size(), std::string("failed ").size()));
        EXPECT_NE(program.err().find(words), std::string::npos) << c.fault << ": " << program.err();
        EXPECT_EQ(program.out(), "") << c.fault;
    }
}

} // namespace
