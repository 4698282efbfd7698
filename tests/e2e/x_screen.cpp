// The session on a private Xvfb: xdotool finds and types into the window, import takes its pictures.
#include "tests/e2e/screen.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/e2e/private_x.h"
#include "tests/support/emulation.h"
#include "tests/support/text.h"

namespace {

// A private Xvfb: windows found and typed into with xdotool, pictures taken with ImageMagick's import.
// With stale_wayland, the program is also told of a Wayland session whose compositor is gone.
class XScreen : public Screen {
public:
    explicit XScreen(bool stale_wayland) : stale_wayland_(stale_wayland)
    {
        // These variables are for the helper tools run by tool(). They come from on_x11 alone, so
        // the stale Wayland names added in program_env() reach the program but not xdotool, import
        // or setxkbmap.
        env_ = environment(on_x11(x_.display().c_str()));
    }
    std::string failure() const override
    {
        return x_.display().empty() ? "no private Xvfb:\n" + x_.log() : "";
    }
    EnvChanges program_env() const override
    {
        EnvChanges env = on_x11(x_.display().c_str());
        if (stale_wayland_) {
            // on_x11 already lists WAYLAND_DISPLAY as unset, so this later entry has to win over
            // that one when the environment is built.
            env.emplace_back("WAYLAND_DISPLAY", "wayland-gone");
            env.emplace_back("XDG_SESSION_TYPE", "wayland");
        }
        return env;
    }
    std::string log() const override { return x_.log(); }

    std::string find_window(Program& program) override
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(patience());
        // Asking running() each round ends the wait as soon as the program exits, instead of using
        // up all of patience().
        while (Clock::now() < deadline && program.running()) {
            std::vector<std::string> ids =
                words_of(tool({"xdotool", "search", "--onlyvisible", "--name", "^Yardloop 2022$"}));
            if (!ids.empty())
                return ids[0];
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }

    std::string title_and_size(const std::string& window) override
    {
        std::string title = tool({"xdotool", "getwindowname", window});
        if (!title.empty() && title.back() == '\n')
            title.pop_back();
        const std::string geometry = tool({"xdotool", "getwindowgeometry", window});
        const size_t at = geometry.find("Geometry: ");
        // The prefix "Geometry: " is 10 characters long, so "Geometry: 640x480" leaves "640x480"
        // and the result reads "Yardloop 2022 640x480".
        return title + " " + (at == std::string::npos ? "?" : words_of(geometry.substr(at + 10))[0]);
    }

    std::string identity(const std::string& window) override
    {
        return tool({"xprop", "-id", window, "WM_CLASS"});
    }
    std::string expected_identity() const override
    {
        // xprop prints the instance name, then the class name. The final newline belongs to the
        // text, since identity() returns the output untrimmed.
        return "WM_CLASS(STRING) = \"example.c_seed_3ac50017.yardloop\", "
               "\"example.c_seed_3ac50017.yardloop\"\n";
    }

    bool grab(const std::string& window, Image& img) override
    {
        int status = 0;
        // The depth of 8 gives a maximum value of 255, the only one parse_ppm accepts.
        std::string data = tool({"import", "-window", window, "-depth", "8", "ppm:-"}, &status);
        return status == 0 && parse_ppm(data, img);
    }

    void keys(const std::string& window, const std::vector<std::string>& names) override
    {
        // One xdotool run does both steps: --sync holds the key command back until the window has
        // the focus, because the keys go to whichever window is focused.
        std::vector<std::string> argv = {"xdotool", "windowfocus", "--sync", window, "key", "--delay", "30"};
        argv.insert(argv.end(), names.begin(), names.end());
        int status = 0;
        tool(argv, &status);
        EXPECT_EQ(status, 0) << "xdotool key failed";
    }

    // setxkbmap on this server alone; xdotool takes a number among the keys as a key code.
    bool set_layout(const std::string& layout) override
    {
        int status = 0;
        tool({"setxkbmap", layout}, &status);
        // The layout is read back as well. The newline in the pattern makes the match exact at its
        // end: "us" does not pass for "us,de".
        return status == 0 &&
               tool({"setxkbmap", "-query"}).find("layout:     " + layout + "\n") != std::string::npos;
    }

    bool resize(const std::string& window, int width, int height) override
    {
        int status = 0;
        tool({"xdotool", "windowsize", "--sync", window, std::to_string(width), std::to_string(height)},
             &status);
        return status == 0;
    }

private:
    // Owns the server, which stops when this object is destroyed, so the program should be ended
    // first.
    PrivateX x_;
    bool stale_wayland_;
};

} // namespace

std::unique_ptr<Screen> new_x_screen(bool stale_wayland)
{
    return std::make_unique<XScreen>(stale_wayland);
}
