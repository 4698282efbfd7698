// The real program: its console output, Esc, a missing display, and real keys and pixels in a private X
// server. The program is the build's own, or the command line in YARDLOOP_E2E_COMMAND (an installed
// launcher, a program behind an emulator or in another root), started in the test's working folder.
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
        // Frame #0 is the allocator; #1 allocated it.
        for (size_t j = i + 1; j < lines.size() && lines[j].find("#") != std::string::npos; ++j) {
            if (lines[j].find("#1 ") != std::string::npos) {
                EXPECT_EQ(lines[j].find(YARDLOOP_ROOT), std::string::npos)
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

class Screen {
public:
    explicit Screen(const std::string& display) : env_(environment({{"DISPLAY", display.c_str()}})) {}

    std::string tool(const std::vector<std::string>& argv, int* status = nullptr)
    {
        int s = 0;
        std::string out = run_tool(argv, env_, &s);
        if (status)
            *status = s;
        return out;
    }

    // Polls for a visible window titled exactly "Yardloop 2022" while the program runs.
    std::string find_window(Program& program)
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

    bool grab(const std::string& window, Image& img)
    {
        int status = 0;
        std::string data = tool({"import", "-window", window, "-depth", "8", "ppm:-"}, &status);
        return status == 0 && parse_ppm(data, img);
    }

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

    void keys(const std::string& window, const std::vector<std::string>& names)
    {
        std::vector<std::string> argv = {"xdotool", "windowfocus", "--sync", window, "key", "--delay", "30"};
        argv.insert(argv.end(), names.begin(), names.end());
        int status = 0;
        tool(argv, &status);
        EXPECT_EQ(status, 0) << "xdotool key failed";
    }

private:
    static void save(const Image& img, const std::string& name)
    {
        std::ofstream f(name + ".ppm", std::ios::binary);
        f << "P6\n" << img.width << " " << img.height << "\n255\n";
        f.write(reinterpret_cast<const char*>(img.rgb.data()), static_cast<std::streamsize>(img.rgb.size()));
    }

    std::vector<std::string> env_;
};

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
        Program program(EnvChanges{{"DISPLAY", c.second}, {"WAYLAND_DISPLAY", nullptr}});
        EXPECT_EQ(program.wait(patience()), 1) << c.first;
        EXPECT_EQ(without_driver_leaks(program.err()),
                  "ERROR: could not start GLFW3\nERROR: could not open window with GLFW3\n")
            << c.first;
        EXPECT_EQ(program.out(), "") << c.first;
    }
}

// The program started on a private X server of its own, with its window found.
class OnPrivateX : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(x.display().empty()) << "no private Xvfb:\n" << x.log();
        screen = std::make_unique<Screen>(x.display());
        program = std::make_unique<Program>(EnvChanges{{"DISPLAY", x.display().c_str()}}, out_fd);
        window = screen->find_window(*program);
        ASSERT_FALSE(window.empty()) << "no window titled \"Yardloop 2022\" on " << x.display()
                                     << "; stderr:\n"
                                     << program->err() << "Xvfb:\n"
                                     << x.log();
        // A launcher must have replaced itself with the program (YARDLOOP_E2E_EXE names its file).
        const char* exe = getenv("YARDLOOP_E2E_EXE");
        if (exe && *exe) {
            EXPECT_EQ(program->exe(), exe) << "the process started is not the program";
        }
    }

    // Where the program's standard output goes, when not to its file (set before SetUp).
    int out_fd = -1;
    // Declared first, so the program and the screen are gone before the X server stops.
    PrivateX x;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<Program> program;
    std::string window;
};

TEST_F(OnPrivateX, StartsPrintsItsStartupAndEscEndsIt)
{

    screen->keys(window, {"Escape"});
    EXPECT_EQ(program->wait(patience()), 0);
    EXPECT_EQ(without_driver_leaks(program->err()), "");
    expect_startup_output(program->out());
}

TEST_F(OnPrivateX, EndToEndKeysAndPixels)
{

    // The window: its title and its 640x480 size.
    EXPECT_EQ(screen->tool({"xdotool", "getwindowname", window}), "Yardloop 2022\n");
    EXPECT_NE(screen->tool({"xdotool", "getwindowgeometry", window}).find("Geometry: 640x480"),
              std::string::npos);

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

TEST_F(OnPrivateX, ResizedWindowIsFilledAndUndistorted)
{
    // Stood upright, the window's 480 columns span 30 units and its 640 rows 40: the picture fills it,
    // centred, at 16 pixels per unit both ways; world (x, y) lands on pixel (240 + 16x, 320 - 16y).
    int status = 0;
    screen->tool({"xdotool", "windowsize", "--sync", window, "480", "640"}, &status);
    ASSERT_EQ(status, 0) << "xdotool windowsize failed";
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

TEST_F(OnPrivateX, StartupLinesAreInTheLogFileWhileTheWindowIsOpen)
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
class ThroughAPipe : public OnPrivateX {
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        reader = fds[0];
        out_fd = fds[1];
        OnPrivateX::SetUp();
        close(out_fd); // the program holds the only writing end
        out_fd = -1;
    }
    void TearDown() override
    {
        if (reader >= 0)
            close(reader);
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
    Program program(EnvChanges{{"DISPLAY", x.display().c_str()}}, fds[1]);
    close(fds[1]);
    EXPECT_EQ(program.wait(patience()), 128 + SIGPIPE) << "(-1: still running)\nstderr:\n" << program.err();
}

} // namespace
