// The session in a web page: headless chromium or firefox, driven by tests/e2e/web/driver.js, which the test
// starts as the program; keys, pictures and resizes go to the driver over a Unix socket.
#include "tests/e2e/screen.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/emulation.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace {

// The program is the page in the browser that the driver opened: its canvas is the window, its
// keyboard the browser's (keys go to the page as loaded, never after a click), its pictures the canvas's
// screenshots (PNG, read through ImageMagick), and Module.setCanvasSize stands in for a user's resize. The
// page tells its title and size, not an app id.
class BrowserScreen : public Screen {
public:
    explicit BrowserScreen(const PageOptions& options)
        : dir_("end_to_end_test_browser"), control_(dir_.path() + "/control"),
          status_(dir_.path() + "/status"), options_(options)
    {
        env_ = environment();
    }
    ~BrowserScreen() override
    {
        if (fd_ >= 0)
            close(fd_);
    }
    std::string failure() const override { return ""; }
    EnvChanges program_env() const override
    {
        return {{"YARDLOOP_WEB_CONTROL", control_.c_str()},
                {"YARDLOOP_WEB_STATUS", status_.c_str()},
                {"YARDLOOP_WEB_SCREEN", options_.screen.empty() ? nullptr : options_.screen.c_str()},
                {"YARDLOOP_WEB_FAULT", options_.fault.empty() ? nullptr : options_.fault.c_str()}};
    }
    std::string log() const override { return "the page's last status: " + read_file(status_); }
    bool tells_identity() const override { return false; }
    std::string identity(const std::string&) override { return ""; }
    std::string expected_identity() const override { return ""; }
    std::string final_status() const override { return read_file(status_); }

    // The driver's socket, then the page out of its loading state and running.
    std::string find_window(Program& program) override
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(patience());
        while (fd_ < 0 && Clock::now() < deadline && program.running()) {
            fd_ = connect_control();
            if (fd_ < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (fd_ < 0)
            return "";
        const std::string state = ask("window");
        return state.rfind("ok running ", 0) == 0 ? "canvas" : "";
    }
    std::string title_and_size(const std::string&) override { return answer(ask("title")); }
    bool grab(const std::string&, Image& img) override
    {
        const std::string png = dir_.path() + "/grab.png";
        if (ask("grab " + png) != "ok ")
            return false;
        int status = 0;
        const std::string data = tool({"convert", png, "-depth", "8", "ppm:-"}, &status);
        return status == 0 && parse_ppm(data, img);
    }
    void keys(const std::string&, const std::vector<std::string>& names) override
    {
        std::string command = "keys";
        for (const std::string& name : names)
            command += " " + name;
        EXPECT_EQ(ask(command), "ok ") << command;
    }
    bool hold(const std::string&, const std::string& key, int repeats) override
    {
        return ask("hold " + key + " " + std::to_string(repeats)) == "ok ";
    }
    int page_scroll() override
    {
        const std::string scrolled = answer(ask("scroll"));
        return scrolled.empty() ? -2 : std::stoi(scrolled);
    }
    bool resize(const std::string&, int width, int height) override
    {
        return ask("resize " + std::to_string(width) + " " + std::to_string(height)) == "ok ";
    }
    std::string ask_page(const std::string& command) override
    {
        const std::string reply = ask(command);
        EXPECT_EQ(reply.rfind("ok ", 0), 0u) << command << ": " << (reply.empty() ? "no answer" : reply);
        return answer(reply);
    }

private:
    int connect_control() const
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        strncpy(address.sun_path, control_.c_str(), sizeof address.sun_path - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        if (fd >= 0)
            close(fd);
        return -1;
    }
    // One command to the driver and its one-line answer ("ok ..." or "error ..."); "" when none came.
    std::string ask(const std::string& command)
    {
        const std::string line = command + "\n";
        if (fd_ < 0 || write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return "";
        std::string reply;
        const auto deadline = Clock::now() + std::chrono::duration<double>(patience());
        while (reply.empty() || reply.back() != '\n') {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{fd_, POLLIN, 0};
            char c = 0;
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
                read(fd_, &c, 1) != 1)
                return "";
            reply += c;
        }
        reply.pop_back();
        EXPECT_EQ(reply.rfind("error", 0), std::string::npos) << command << ": " << reply;
        return reply;
    }
    static std::string answer(const std::string& reply) { return reply.size() > 3 ? reply.substr(3) : ""; }

    TempDir dir_;
    std::string control_, status_;
    PageOptions options_;
    int fd_ = -1;
};

} // namespace

std::unique_ptr<Screen> new_browser_screen(const PageOptions& options)
{
    return std::make_unique<BrowserScreen>(options);
}
