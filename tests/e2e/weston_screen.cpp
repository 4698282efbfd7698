// The session in weston nested in a private Xvfb: the window found in weston's output, keys by xdotool.
#include "tests/e2e/screen.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/e2e/private_x.h"
#include "tests/support/emulation.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace {

// weston nested in a private Xvfb (its x11 backend and desktop shell on a black background): the
// program's window is found in pictures of weston's output window, as the 640x480 area whose top row
// is the scene's white background; keys go to weston's window through xdotool, as from a real
// keyboard. weston tells no client's title, size or app id, and the test does not resize there.
class WestonScreen : public Screen {
public:
    WestonScreen() : dir_("end_to_end_test_weston")
    {
        if (x_.display().empty())
            return;
        env_ = environment(on_x11(x_.display().c_str()));
        const std::string config = dir_.write("weston.ini", "[core]\nidle-time=0\n"
                                                            "[shell]\nbackground-color=0xff000000\n"
                                                            "panel-position=none\n");
        log_ = dir_.path() + "/weston.log";
        pid_ = spawn({"weston", "--config=" + config, "--backend=x11", "--width=1000", "--height=700",
                      "--socket=" + socket_},
                     environment({{"DISPLAY", x_.display().c_str()},
                                  {"XDG_RUNTIME_DIR", dir_.path().c_str()},
                                  {"WAYLAND_DISPLAY", nullptr}}),
                     "", "/dev/null", log_);
        // weston's output window on the X server, and its socket.
        struct stat st;
        const auto deadline = Clock::now() + std::chrono::duration<double>(patience());
        while (Clock::now() < deadline &&
               (output_.empty() || stat((dir_.path() + "/" + socket_).c_str(), &st) != 0)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::vector<std::string> ids =
                words_of(tool({"xdotool", "search", "--class", "^Weston Compositor$"}));
            if (!ids.empty())
                output_ = ids[0];
        }
        // The X pointer away from weston's window, so that no cursor is drawn over the scene.
        if (!output_.empty())
            tool({"xdotool", "mousemove", "1020", "760"});
    }
    ~WestonScreen() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            wait_exit(pid_, 10.0);
        }
    }
    std::string failure() const override
    {
        return output_.empty() ? "no weston on a private Xvfb:\n" + x_.log() + read_file(log_) : "";
    }
    EnvChanges program_env() const override
    {
        return {{"DISPLAY", nullptr},
                {"WAYLAND_DISPLAY", socket_.c_str()},
                {"XDG_RUNTIME_DIR", dir_.path().c_str()}};
    }
    std::string log() const override { return read_file(log_); }
    bool tells_names() const override { return false; }
    std::string title_and_size(const std::string&) override { return ""; }
    std::string identity(const std::string&) override { return ""; }
    std::string expected_identity() const override { return ""; }
    bool resizable() const override { return false; }
    bool resize(const std::string&, int, int) override { return false; }

    std::string find_window(Program& program) override
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(patience());
        while (Clock::now() < deadline && program.running()) {
            Image out;
            if (grab_output(out) && find_white_top(out))
                return output_;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }

    bool grab(const std::string&, Image& img) override
    {
        Image out;
        if (!grab_output(out) || origin_.x < 0 || origin_.x + 640 > out.width || origin_.y + 480 > out.height)
            return false;
        img.width = 640;
        img.height = 480;
        img.rgb.clear();
        for (int y = origin_.y; y < origin_.y + 480; ++y) {
            const auto row = out.rgb.begin() + (static_cast<long>(y) * out.width + origin_.x) * 3;
            img.rgb.insert(img.rgb.end(), row, row + 640 * 3);
        }
        return true;
    }

    void keys(const std::string&, const std::vector<std::string>& names) override
    {
        std::vector<std::string> argv = {"xdotool", "windowfocus", "--sync", output_, "key", "--delay", "30"};
        argv.insert(argv.end(), names.begin(), names.end());
        int status = 0;
        tool(argv, &status);
        EXPECT_EQ(status, 0) << "xdotool key failed";
    }

private:
    bool grab_output(Image& img)
    {
        int status = 0;
        std::string data = tool({"import", "-window", output_, "-depth", "8", "ppm:-"}, &status);
        return status == 0 && parse_ppm(data, img);
    }
    // The first row, from the top, with 640 white pixels in a row: the window's top left corner.
    bool find_white_top(const Image& img)
    {
        for (int y = 0; y < img.height; ++y) {
            int run = 0;
            for (int x = 0; x < img.width; ++x) {
                run = near(img.at(x, y), white) && img.at(x, y).r == 255 ? run + 1 : 0;
                if (run == 640) {
                    origin_ = glm::ivec2(x - 639, y);
                    return true;
                }
            }
        }
        return false;
    }

    PrivateX x_;
    TempDir dir_;
    std::string socket_ = "wayland-e2e", output_, log_;
    pid_t pid_ = -1;
    glm::ivec2 origin_{-1, -1};
};

} // namespace

std::unique_ptr<Screen> new_weston_screen()
{
    return std::make_unique<WestonScreen>();
}
