// The real program: its console output, Esc, a missing display, and real keys and pixels on a private
// display server: Xvfb, or with YARDLOOP_E2E_SESSION a headless sway or a nested weston (Wayland), or
// Xvfb with a stale WAYLAND_DISPLAY. The program is the build's own, or the command line in
// YARDLOOP_E2E_COMMAND (an installed launcher, a program behind an emulator or in another root),
// started in the test's working folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "tests/support/colours.h"
#include "tests/support/emulation.h"
#include "tests/support/models.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace glm {
void PrintTo(const ivec2& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ")";
}
} // namespace glm

namespace {

using Clock = std::chrono::steady_clock;

// How long a picture may take to show what a key or a resize asked for; a fault shows within it.
double settle()
{
    return emulated() ? 120.0 : 5.0;
}

// Runs a helper tool to its end and returns its standard output; status receives its exit status.
std::string run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& env, int* status)
{
    Captured c = run_captured(argv, env, patience());
    *status = c.status;
    return c.out;
}

// The command that starts the program: YARDLOOP_E2E_COMMAND, a shell command line ("exec" in front makes
// the process started the program itself), or the build's program behind the cross build's emulator.
std::vector<std::string> program_command()
{
    const char* command = getenv("YARDLOOP_E2E_COMMAND");
    if (command && *command)
        return {"/bin/sh", "-c", command};
    std::vector<std::string> argv = emulator();
    argv.push_back(std::string(YARDLOOP_BINARY_DIR) + "/yardloop");
    return argv;
}

// The test's working folder, where the program starts and the last screenshots are kept.
std::string working_folder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : ".";
}

// A folder for XDG_RUNTIME_DIR that holds no Wayland socket.
const std::string& empty_runtime_dir()
{
    static TempDir dir("end_to_end_test_xdg");
    return dir.path();
}

// The program's environment on X11 alone, at display (unset when null): with no WAYLAND_DISPLAY
// and no Wayland socket in its runtime folder, GLFW cannot pick Wayland even in a Wayland session.
EnvChanges on_x11(const char* display)
{
    return {{"DISPLAY", display}, {"WAYLAND_DISPLAY", nullptr}, {"XDG_RUNTIME_DIR", empty_runtime_dir().c_str()}};
}

// A private X server, so that focus, keys and screenshots belong to this test alone.
class PrivateX {
public:
    PrivateX()
    {
        log_ = logs_.path() + "/xvfb.log";
        // A numbered display takes its lock file or gives up, so parallel servers never share one.
        for (int attempt = 0; attempt < 40 && display_.empty(); ++attempt)
            start(":" + std::to_string(300 + (getpid() * 7 + attempt * 37) % 600));
    }
    ~PrivateX() { stop(); }
    const std::string& display() const { return display_; }
    std::string log() const { return read_file(log_); }

private:
    void start(const std::string& display)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        // -noreset: the server is not rebuilt when its last client (the probe below) leaves, so
        // the program never connects to one half rebuilt.
        pid_ = spawn({"Xvfb", display, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                      "-nolisten", "tcp", "-noreset"},
                     environment({}), "", "/dev/null", log_, fds[1]);
        close(fds[1]);
        // Xvfb writes the display number once it accepts connections, and exits when the display is taken.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, static_cast<int>(patience() * 1000)) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (":" + number != display) {
            stop();
            return;
        }
        // The server answers a client before the test goes on.
        int status = 0;
        run_tool({"xdotool", "getdisplaygeometry"}, environment({{"DISPLAY", display.c_str()}}), &status);
        if (status != 0) {
            stop();
            return;
        }
        display_ = display;
    }
    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            wait_exit(pid_, 10.0);
        }
        pid_ = -1;
    }

    TempDir logs_{"yardloop-e2e-xvfb"};
    pid_t pid_ = -1;
    std::string display_, log_;
};

// The program started by its command in the test's working folder, in a session of its own so that
// nothing it starts outlives it.
class Program {
public:
    // Standard output goes to out_fd when given, else to a file that out() reads.
    explicit Program(const EnvChanges& env_changes, int out_fd = -1)
    {
        SpawnOptions options;
        options.out_path = output_.path() + "/stdout.txt";
        options.err_path = output_.path() + "/stderr.txt";
        options.new_session = true;
        // The GL driver is unloaded at glfwTerminate and leaves allocations LeakSanitizer reports
        // without a stack; the exit status stays the program's, and stderr is checked for leaks of ours.
        EnvChanges changes = env_changes;
        lsan_ = std::string(getenv("LSAN_OPTIONS") ? getenv("LSAN_OPTIONS") : "");
        lsan_ += (lsan_.empty() ? "" : ":") + std::string("exitcode=0");
        changes.emplace_back("LSAN_OPTIONS", lsan_.c_str());
        options.out_fd = out_fd;
        pid_ = spawn(program_command(), environment(changes), options);
        options_ = options;
    }
    ~Program()
    {
        if (pid_ > 0) {
            kill(-pid_, SIGKILL);
            wait_exit(pid_, 10.0);
        }
    }
    // Exit status after the program ends by itself; its output files can then be read.
    int wait(double timeout_s)
    {
        if (pid_ > 0)
            status_ = wait_exit(pid_, timeout_s);
        pid_ = -1;
        return status_;
    }
    bool running()
    {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
        }
        return pid_ > 0;
    }
    std::string out() const { return read_file(options_.out_path); }
    std::string err() const { return read_file(options_.err_path); }
    // The file the started process runs, while it runs.
    std::string exe() const
    {
        char buffer[4096];
        const std::string link = "/proc/" + std::to_string(pid_) + "/exe";
        const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
    }

private:
    TempDir output_{"yardloop-e2e-program"};
    SpawnOptions options_;
    pid_t pid_ = -1;
    int status_ = -2;
    std::string lsan_;
};

// Standard error without the sanitizer's leak report, which may only name allocations of the GL
// driver: a leak whose allocating frame lies in the program's own sources fails the test.
std::string without_driver_leaks(const std::string& err)
{
    const size_t at = err.find("ERROR: LeakSanitizer");
    if (at == std::string::npos)
        return err;
    const std::string report = err.substr(at);
    std::vector<std::string> lines = lines_of(report);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].find("leak of") == std::string::npos)
            continue;
        // Frame #0 is the allocator; #1 allocated it. A frame of ours is symbolized to one of our
        // sources ("in f() ROOT/file.cpp:12"); a bare module offset, "(ROOT/build/yardloop+0x...)",
        // is an address that no loaded module holds, such as one of a plugin already unloaded.
        const std::string our_source = std::string(" ") + YARDLOOP_ROOT + "/";
        for (size_t j = i + 1; j < lines.size() && lines[j].find("#") != std::string::npos; ++j) {
            if (lines[j].find("#1 ") != std::string::npos) {
                EXPECT_EQ(lines[j].find(our_source), std::string::npos)
                    << "leak of the program: " << lines[i] << "\n"
                    << lines[j];
                break;
            }
        }
    }
    // Keep the lines before the report, without its "==pid==" prefix, banner and the empty line above.
    std::vector<std::string> before = lines_of(err.substr(0, at));
    if (!before.empty())
        before.pop_back();
    while (!before.empty() && before.back().find_first_not_of('=') == std::string::npos)
        before.pop_back();
    std::string kept;
    for (const std::string& line : before)
        kept += line + "\n";
    return kept;
}

// The console lines of a normal start: GL strings, the success line, then the reader for each model.
void expect_startup_output(const std::string& out)
{
    std::vector<std::string> lines = lines_of(out);
    ASSERT_EQ(lines.size(), 15u) << "stdout:\n" << out;
    EXPECT_EQ(lines[0].rfind("Renderer: ", 0), 0u) << lines[0];
    EXPECT_GT(lines[0].size(), std::strlen("Renderer: ")) << lines[0];
    EXPECT_EQ(lines[1].rfind("OpenGL version supported ", 0), 0u) << lines[1];
    EXPECT_GT(lines[1].size(), std::strlen("OpenGL version supported ")) << lines[1];
    EXPECT_EQ(lines[2], "OpenGL window successfully created");

    // Every face record of a model gives three vertices.
    for (int m = 0; m < 4; ++m) {
        const int faces = face_records(model_path(model_files[m]));
        ASSERT_GT(faces, 0) << model_files[m];
        EXPECT_EQ(lines[3 + 3 * m], std::string("Loading OBJ file ../models/") + model_files[m] + "...");
        EXPECT_EQ(lines[4 + 3 * m], "Model loaded");
        EXPECT_EQ(lines[5 + 3 * m], "Vertices read: " + std::to_string(3 * faces));
    }
}

// --- the window, keys and pictures ---

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // rows from the top
    Rgb at(int x, int y) const
    {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// Parses a binary 8-bit PPM (P6).
bool parse_ppm(const std::string& data, Image& img)
{
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    in >> magic >> img.width >> img.height >> maxval;
    if (magic != "P6" || maxval != 255 || img.width <= 0 || img.height <= 0)
        return false;
    in.get();
    const size_t size = static_cast<size_t>(img.width) * img.height * 3;
    const size_t start = static_cast<size_t>(in.tellg());
    if (data.size() < start + size)
        return false;
    img.rgb.assign(data.begin() + static_cast<long>(start), data.begin() + static_cast<long>(start + size));
    return true;
}

// A camera of the program for a window of width x height: a world point to its pixel, rows from the top.
struct View {
    glm::mat4 proj, camera;
    int width = 640, height = 480;
    glm::ivec2 pixel(glm::vec3 p) const
    {
        glm::vec4 c = proj * camera * glm::vec4(p, 1.0f);
        glm::vec3 ndc = glm::vec3(c) / c.w;
        return glm::ivec2(static_cast<int>(std::floor((ndc.x + 1.0f) * 0.5f * static_cast<float>(width))),
                          static_cast<int>(std::floor((1.0f - ndc.y) * 0.5f * static_cast<float>(height))));
    }
};

// The orbit view: the shorter side of the window spans 30 units, the longer one is widened to match.
View orbit_view(double azimuth, double elevation, int width = 640, int height = 480)
{
    const double k = 3.14159265358979323846 / 180.0, a = azimuth * k, e = elevation * k, r = 6.0;
    glm::vec3 eye(r * std::sin(a) * std::sin(e), r * std::cos(e), r * std::cos(a) * std::sin(e));
    const float sx = width > height ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const float sy = width > height ? 1.0f : static_cast<float>(height) / static_cast<float>(width);
    return {glm::ortho(-15.0f * sx, 15.0f * sx, -15.0f * sy, 15.0f * sy, -20.0f, 20.0f),
            glm::lookAt(eye, glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f)), width, height};
}

View riding_view(float train_z)
{
    glm::vec3 eye(0.0f, 2.475f, train_z + 1.25f);
    return {glm::frustum(-4.0f / 3.0f, 4.0f / 3.0f, -1.0f, 1.0f, 1.0f, 20.0f),
            glm::lookAt(eye, eye - glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(0.0f, 1.0f, 0.0f))};
}

// One probe: the colour expected (or, with is_not, not expected) at a pixel.
struct Probe {
    std::string what;
    glm::ivec2 pixel;
    Rgb colour;
    bool is_not = false;
};

Probe at(const View& v, const char* what, glm::vec3 world, Rgb colour)
{
    return {what, v.pixel(world), colour, false};
}

// A display server of the test's own, with the program's window on it: found, looked at, typed
// into and resized with that system's tools.
class Screen {
public:
    virtual ~Screen() = default;
    // "" when the server runs, else what went wrong and its log.
    virtual std::string failure() const = 0;
    // The variables that point the program at this server, and at no other windowing system.
    virtual EnvChanges program_env() const = 0;
    // Polls for a visible window titled exactly "Yardloop 2022" while the program runs; "" if none.
    virtual std::string find_window(Program& program) = 0;
    // Whether the windowing system tells a window's title, size and program (title_and_size, identity).
    virtual bool tells_names() const { return true; }
    // The window's title and size, "TITLE WxH".
    virtual std::string title_and_size(const std::string& window) = 0;
    // How the windowing system names the window's program, and what it should say.
    virtual std::string identity(const std::string& window) = 0;
    virtual std::string expected_identity() const = 0;
    virtual bool grab(const std::string& window, Image& img) = 0;
    virtual void keys(const std::string& window, const std::vector<std::string>& names) = 0;
    // False when the window could not be resized; resizable() false when this session cannot.
    virtual bool resize(const std::string& window, int width, int height) = 0;
    virtual bool resizable() const { return true; }
    // The server's log, for failure messages.
    virtual std::string log() const = 0;

    // Screenshots until every probe holds or settle() runs out; the last picture is kept as name.ppm,
    // and what it showed at each failed probe is returned.
    std::vector<std::string> wait_for(const std::string& window, const std::vector<Probe>& probes,
                                      const std::string& name, glm::ivec2 size = glm::ivec2(640, 480))
    {
        std::vector<std::string> failed;
        const auto deadline = Clock::now() + std::chrono::duration<double>(settle());
        do {
            Image img;
            failed.clear();
            if (!grab(window, img)) {
                failed.push_back("no screenshot of window " + window);
            } else if (img.width != size.x || img.height != size.y) {
                failed.push_back("screenshot is " + std::to_string(img.width) + "x" +
                                 std::to_string(img.height) + ", expected " + std::to_string(size.x) + "x" +
                                 std::to_string(size.y));
                save(img, name);
            } else {
                for (const Probe& p : probes) {
                    if (p.pixel.x < 0 || p.pixel.y < 0 || p.pixel.x >= img.width || p.pixel.y >= img.height) {
                        failed.push_back(p.what + ": pixel outside the picture");
                        continue;
                    }
                    const Rgb c = img.at(p.pixel.x, p.pixel.y);
                    if (near(c, p.colour) == p.is_not)
                        failed.push_back(p.what + " at (" + std::to_string(p.pixel.x) + ", " +
                                         std::to_string(p.pixel.y) + "): got " + show(c) +
                                         (p.is_not ? ", which it should not be" : ""));
                }
                save(img, name);
            }
        } while (!failed.empty() && Clock::now() < deadline);
        if (!failed.empty())
            failed.push_back("the last screenshot is " + working_folder() + "/" + name + ".ppm");
        return failed;
    }

protected:
    // Runs a tool against this server; status receives its exit status.
    std::string tool(const std::vector<std::string>& argv, int* status = nullptr) const
    {
        int s = 0;
        std::string out = run_tool(argv, env_, &s);
        if (status)
            *status = s;
        return out;
    }

    std::vector<std::string> env_;

private:
    static void save(const Image& img, const std::string& name)
    {
        std::ofstream f(name + ".ppm", std::ios::binary);
        f << "P6\n" << img.width << " " << img.height << "\n255\n";
        f.write(reinterpret_cast<const char*>(img.rgb.data()), static_cast<std::streamsize>(img.rgb.size()));
    }
};

// A private Xvfb: windows found and typed into with xdotool, pictures taken with ImageMagick's import.
// With stale_wayland, the program is also told of a Wayland session whose compositor is gone.
class XScreen : public Screen {
public:
    explicit XScreen(bool stale_wayland) : stale_wayland_(stale_wayland)
    {
        env_ = environment(on_x11(x_.display().c_str()));
    }
    std::string failure() const override { return x_.display().empty() ? "no private Xvfb:\n" + x_.log() : ""; }
    EnvChanges program_env() const override
    {
        EnvChanges env = on_x11(x_.display().c_str());
        if (stale_wayland_) {
            env.emplace_back("WAYLAND_DISPLAY", "wayland-gone");
            env.emplace_back("XDG_SESSION_TYPE", "wayland");
        }
        return env;
    }
    std::string log() const override { return x_.log(); }

    std::string find_window(Program& program) override
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(patience());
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
        return title + " " + (at == std::string::npos ? "?" : words_of(geometry.substr(at + 10))[0]);
    }

    std::string identity(const std::string& window) override { return tool({"xprop", "-id", window, "WM_CLASS"}); }
    std::string expected_identity() const override { return "WM_CLASS(STRING) = \"yardloop\", \"yardloop\"\n"; }

    bool grab(const std::string& window, Image& img) override
    {
        int status = 0;
        std::string data = tool({"import", "-window", window, "-depth", "8", "ppm:-"}, &status);
        return status == 0 && parse_ppm(data, img);
    }

    void keys(const std::string& window, const std::vector<std::string>& names) override
    {
        std::vector<std::string> argv = {"xdotool", "windowfocus", "--sync", window, "key", "--delay", "30"};
        argv.insert(argv.end(), names.begin(), names.end());
        int status = 0;
        tool(argv, &status);
        EXPECT_EQ(status, 0) << "xdotool key failed";
    }

    bool resize(const std::string& window, int width, int height) override
    {
        int status = 0;
        tool({"xdotool", "windowsize", "--sync", window, std::to_string(width), std::to_string(height)}, &status);
        return status == 0;
    }

private:
    PrivateX x_;
    bool stale_wayland_;
};

// A private headless sway (the pixman renderer, no Xwayland) in a runtime folder of its own: windows
// found and resized through swaymsg, pictures taken with grim, keys typed by wl_keys through the
// virtual-keyboard protocol.
class SwayScreen : public Screen {
public:
    SwayScreen() : dir_("end_to_end_test_sway")
    {
        const std::string config = dir_.write("config", "xwayland disable\n"
                                                        "default_border none\n"
                                                        "default_floating_border none\n"
                                                        "for_window [app_id=\".*\"] floating enable\n");
        log_ = dir_.path() + "/sway.log";
        pid_ = spawn({"sway", "-c", config},
                     environment({{"XDG_RUNTIME_DIR", dir_.path().c_str()},
                                  {"WLR_BACKENDS", "headless"},
                                  {"WLR_RENDERER", "pixman"},
                                  {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                  {"DISPLAY", nullptr},
                                  {"WAYLAND_DISPLAY", nullptr},
                                  {"SWAYSOCK", nullptr}}),
                     "", "/dev/null", log_);
        // The compositor's socket and its IPC socket appear in the runtime folder.
        const auto deadline = Clock::now() + std::chrono::duration<double>(patience());
        while (Clock::now() < deadline && (wayland_.empty() || ipc_.empty()) && pid_ > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (const std::string& name : words_of(tool_in_dir({"ls", dir_.path()}))) {
                if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
                    wayland_ = name;
                if (name.rfind("sway-ipc.", 0) == 0)
                    ipc_ = dir_.path() + "/" + name;
            }
        }
        env_ = environment({{"XDG_RUNTIME_DIR", dir_.path().c_str()},
                            {"WAYLAND_DISPLAY", wayland_.c_str()},
                            {"SWAYSOCK", ipc_.c_str()},
                            {"DISPLAY", nullptr}});
        int status = 1;
        if (!wayland_.empty() && !ipc_.empty())
            tool({"swaymsg", "-t", "get_version"}, &status);
        ready_ = status == 0 && start_keyboard();
    }
    ~SwayScreen() override
    {
        if (keys_in_ >= 0)
            close(keys_in_);
        if (keys_out_ >= 0)
            close(keys_out_);
        if (keys_pid_ > 0)
            wait_exit(keys_pid_, 10.0);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            wait_exit(pid_, 10.0);
        }
    }
    std::string failure() const override
    {
        return ready_ ? "" : "no private sway with a keyboard:\n" + log() + "wl_keys: " + read_file(keys_log_);
    }
    EnvChanges program_env() const override
    {
        return {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", wayland_.c_str()}, {"XDG_RUNTIME_DIR", dir_.path().c_str()}};
    }
    std::string log() const override { return read_file(log_); }

    std::string find_window(Program& program) override
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(patience());
        while (Clock::now() < deadline && program.running()) {
            for (const std::string& line : lines_of(views()))
                if (line.find(" visible=true ") != std::string::npos && ends_with(line, " Yardloop 2022"))
                    return words_of(line)[0];
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }

    std::string title_and_size(const std::string& window) override
    {
        const std::vector<std::string> w = words_of(view(window));
        if (w.size() < 9)
            return "?";
        std::string title = w[8];
        for (size_t i = 9; i < w.size(); ++i)
            title += " " + w[i];
        return title + " " + w[6] + "x" + w[7];
    }

    // The compositor's own record of the window: the shell it came through and its app id.
    std::string identity(const std::string& window) override
    {
        return tool({"sh", "-c",
                     "swaymsg -r -t get_tree | jq -c '[recurse(.nodes[]?, .floating_nodes[]?) | select(.id == " +
                         window + ") | {shell, app_id, name}]'"});
    }
    std::string expected_identity() const override
    {
        return "[{\"shell\":\"xdg_shell\",\"app_id\":\"yardloop\",\"name\":\"Yardloop 2022\"}]\n";
    }

    bool grab(const std::string& window, Image& img) override
    {
        const std::vector<std::string> w = words_of(view(window));
        if (w.size() < 8)
            return false;
        int status = 0;
        std::string data =
            tool({"grim", "-t", "ppm", "-g", w[4] + "," + w[5] + " " + w[6] + "x" + w[7], "-"}, &status);
        return status == 0 && parse_ppm(data, img);
    }

    void keys(const std::string&, const std::vector<std::string>& names) override
    {
        ASSERT_GE(keys_in_, 0) << "no keyboard: " << read_file(keys_log_);
        std::string line;
        for (const std::string& name : names)
            line += name + " ";
        line.back() = '\n';
        // A keyboard that died shows as a failed write, not as the end of the test by SIGPIPE.
        void (*was)(int) = signal(SIGPIPE, SIG_IGN);
        const ssize_t written = write(keys_in_, line.data(), line.size());
        signal(SIGPIPE, was);
        ASSERT_EQ(written, static_cast<ssize_t>(line.size())) << read_file(keys_log_);
        EXPECT_EQ(keys_answer(), "sent") << read_file(keys_log_);
    }

    bool resize(const std::string& window, int width, int height) override
    {
        int status = 0;
        tool({"swaymsg", "[con_id=" + window + "]", "resize", "set", "width", std::to_string(width), "px",
              "height", std::to_string(height), "px"},
             &status);
        return status == 0;
    }

private:
    // wl_keys --serve, a keyboard for the whole session: key names go in on a pipe, "sent" comes back.
    bool start_keyboard()
    {
        if (std::strlen(YARDLOOP_WL_KEYS) == 0) {
            write_file(keys_log_, "not built (YARDLOOP_VIRTUAL_KEYBOARD_XML)\n");
            return false;
        }
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return false;
        SpawnOptions o;
        o.in_fd = in[0];
        o.out_fd = out[1];
        o.err_path = keys_log_;
        keys_pid_ = spawn({YARDLOOP_WL_KEYS, "--delay", "30", "--serve"}, env_, o);
        close(in[0]);
        close(out[1]);
        keys_in_ = in[1];
        keys_out_ = out[0];
        return keys_answer() == "ready";
    }
    // wl_keys' next line, or "" when none comes within patience().
    std::string keys_answer()
    {
        std::string line;
        pollfd p{keys_out_, POLLIN, 0};
        char c;
        while (poll(&p, 1, static_cast<int>(patience() * 1000)) > 0 && read(keys_out_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    static void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static bool ends_with(const std::string& s, const std::string& tail)
    {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }
    std::string tool_in_dir(const std::vector<std::string>& argv) const
    {
        int status = 0;
        return run_tool(argv, environment(), &status);
    }
    // Every view of the compositor, a line each: id, shell, app id, visible=, x, y, width, height, title.
    std::string views()
    {
        return tool({"sh", "-c",
                     "swaymsg -r -t get_tree | jq -r 'recurse(.nodes[]?, .floating_nodes[]?) | "
                     "select(.type == \"con\" or .type == \"floating_con\") | select(.pid != null) | "
                     "\"\\(.id) \\(.shell) \\(.app_id) visible=\\(.visible) \\(.rect.x) \\(.rect.y) "
                     "\\(.rect.width) \\(.rect.height) \\(.name)\"'"});
    }
    std::string view(const std::string& window)
    {
        for (const std::string& line : lines_of(views()))
            if (!words_of(line).empty() && words_of(line)[0] == window)
                return line;
        return "";
    }

    TempDir dir_;
    std::string log_, wayland_, ipc_;
    std::string keys_log_ = dir_.path() + "/wl_keys.log";
    pid_t pid_ = -1, keys_pid_ = -1;
    int keys_in_ = -1, keys_out_ = -1;
    bool ready_ = false;
};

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
        while (Clock::now() < deadline && (output_.empty() || stat((dir_.path() + "/" + socket_).c_str(), &st) != 0)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::vector<std::string> ids = words_of(tool({"xdotool", "search", "--class", "^Weston Compositor$"}));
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
        return {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", socket_.c_str()}, {"XDG_RUNTIME_DIR", dir_.path().c_str()}};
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

// The session the end-to-end tests run in, from YARDLOOP_E2E_SESSION: "sway" for a private headless
// sway, "weston" for weston nested in a private Xvfb, "x11-stale-wayland" for a private Xvfb with WAYLAND_DISPLAY naming no compositor, otherwise
// a private Xvfb.
std::unique_ptr<Screen> new_screen()
{
    const std::string session = getenv("YARDLOOP_E2E_SESSION") ? getenv("YARDLOOP_E2E_SESSION") : "";
    if (session == "sway")
        return std::make_unique<SwayScreen>();
    if (session == "weston")
        return std::make_unique<WestonScreen>();
    return std::make_unique<XScreen>(session == "x11-stale-wayland");
}

std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& x : v)
        s += "\n  " + x;
    return s;
}

// --- tests ---

TEST(Binary, WithoutADisplayItSaysSoAndExitsOne)
{
    // Nothing listens on display 987.
    struct stat st;
    ASSERT_NE(stat("/tmp/.X11-unix/X987", &st), 0) << "display :987 exists";
    const std::vector<std::pair<const char*, const char*>> cases = {{"DISPLAY unset", nullptr},
                                                                    {"DISPLAY at nothing", ":987"}};
    for (const auto& c : cases) {
        Program program(on_x11(c.second));
        EXPECT_EQ(program.wait(patience()), 1) << c.first;
        EXPECT_EQ(without_driver_leaks(program.err()),
                  "ERROR: could not start GLFW3\nERROR: could not open window with GLFW3\n")
            << c.first;
        EXPECT_EQ(program.out(), "") << c.first;
    }
}

// The program started on a private display server of its own, with its window found.
class InSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = new_screen();
        ASSERT_EQ(screen->failure(), "");
        program = std::make_unique<Program>(screen->program_env(), out_fd);
        window = screen->find_window(*program);
        ASSERT_FALSE(window.empty()) << "no window titled \"Yardloop 2022\"; stderr:\n"
                                     << program->err() << "server's log:\n"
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

    // Where the program's standard output goes, when not to its file (set before SetUp).
    int out_fd = -1;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<Program> program;
    std::string window;
};

TEST_F(InSession, StartsPrintsItsStartupAndEscEndsIt)
{
    // The name that ties the window to the desktop entry.
    if (screen->tells_names()) {
        const std::string identity = screen->identity(window);
        printf("the window's identity: %s", identity.c_str());
        EXPECT_EQ(identity, screen->expected_identity());
    }

    screen->keys(window, {"Escape"});
    EXPECT_EQ(program->wait(patience()), 0);
    EXPECT_EQ(without_driver_leaks(program->err()), "");
    expect_startup_output(program->out());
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

// Lines read from a descriptor until count of them have come, the writer closes it, or timeout_s passes.
std::vector<std::string> read_lines(int fd, size_t count, double timeout_s)
{
    std::string text;
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeout_s);
    while (lines_of(text).size() < count || (!text.empty() && text.back() != '\n')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, POLLIN, 0};
        char buffer[4096];
        ssize_t n = 0;
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
            (n = read(fd, buffer, sizeof buffer)) <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return lines_of(text);
}

std::string joined_lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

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
    PrivateX x;
    ASSERT_FALSE(x.display().empty()) << "no private Xvfb:\n" << x.log();
    // The program inherits the default action for SIGPIPE, whatever ran this test.
    signal(SIGPIPE, SIG_DFL);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    Program program(on_x11(x.display().c_str()), fds[1]);
    close(fds[1]);
    EXPECT_EQ(program.wait(patience()), 128 + SIGPIPE) << "(-1: still running)\nstderr:\n" << program.err();
}

} // namespace
