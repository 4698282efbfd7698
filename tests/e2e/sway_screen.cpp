// The session in a private headless sway: swaymsg finds the window, grim takes pictures, wl_keys types.
#include "tests/e2e/screen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/emulation.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace {

// A private headless sway (the pixman renderer, no Xwayland) in a runtime folder of its own: windows
// found and resized through swaymsg, pictures taken with grim, keys typed by wl_keys through the
// virtual-keyboard protocol.
class SwayScreen : public Screen {
public:
    // Nothing is thrown when a step here fails: ready_ stays false and failure() reports it with
    // the logs.
    SwayScreen() : dir_("end_to_end_test_sway")
    {
        // Floating windows keep a size of their own, which resize() can then set, where a tiled
        // one would be fitted to the output. Without borders the rectangle that sway reports is
        // the program's picture alone.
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
        // Both names are needed before going on; the loop also ends when sway could not be spawned
        // or patience() has run out.
        while (Clock::now() < deadline && (wayland_.empty() || ipc_.empty()) && pid_ > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (const std::string& name : words_of(tool_in_dir({"ls", dir_.path()}))) {
                // The name with a dot is the lock file beside the socket: "wayland-1" is taken,
                // "wayland-1.lock" is not.
                if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
                    wayland_ = name;
                // SWAYSOCK needs the full path, whereas WAYLAND_DISPLAY is a bare name looked up
                // in XDG_RUNTIME_DIR.
                if (name.rfind("sway-ipc.", 0) == 0)
                    ipc_ = dir_.path() + "/" + name;
            }
        }
        // Must be set before the first tool() call and before start_keyboard(), which both run
        // their commands with env_.
        env_ = environment({{"XDG_RUNTIME_DIR", dir_.path().c_str()},
                            {"WAYLAND_DISPLAY", wayland_.c_str()},
                            {"SWAYSOCK", ipc_.c_str()},
                            {"DISPLAY", nullptr}});
        // Starts as a failure, so that a missing socket leaves ready_ false. The version query
        // shows that sway answers on its IPC socket, not merely that the file exists.
        int status = 1;
        if (!wayland_.empty() && !ipc_.empty())
            tool({"swaymsg", "-t", "get_version"}, &status);
        ready_ = status == 0 && start_keyboard();
    }
    ~SwayScreen() override
    {
        // Closing the pipe gives wl_keys the end of its input before it is waited for. The
        // keyboard, a client of sway, goes before sway itself.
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
        return ready_ ? ""
                      : "no private sway with a keyboard:\n" + log() + "wl_keys: " + read_file(keys_log_);
    }
    EnvChanges program_env() const override
    {
        return {{"DISPLAY", nullptr},
                {"WAYLAND_DISPLAY", wayland_.c_str()},
                {"XDG_RUNTIME_DIR", dir_.path().c_str()}};
    }
    std::string log() const override { return read_file(log_); }

    std::string find_window(Program& program) override
    {
        const auto deadline = Clock::now() + std::chrono::duration<double>(patience());
        while (Clock::now() < deadline && program.running()) {
            // The first word of the matching line is sway's id for the window, which the other
            // methods take as their window argument.
            for (const std::string& line : lines_of(views()))
                if (line.find(" visible=true ") != std::string::npos && ends_with(line, " Yardloop 2022"))
                    return words_of(line)[0];
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }

    std::string title_and_size(const std::string& window) override
    {
        // With "7 xdg_shell app visible=true 320 120 640 480 Yardloop 2022", words 6 and 7 are the
        // size and the title starts at word 8, so the result is "Yardloop 2022 640x480". A window
        // that has gone gives no words, hence "?".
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
        // The id goes into the jq filter as a bare number. The matches are collected in an array,
        // so a window that has gone gives "[]" rather than no output.
        return tool(
            {"sh", "-c",
             "swaymsg -r -t get_tree | jq -c '[recurse(.nodes[]?, .floating_nodes[]?) | select(.id == " +
                 window + ") | {shell, app_id, name}]'"});
    }
    std::string expected_identity() const override
    {
        // Compared with jq's raw output, so the key order, the compact form and the final newline
        // all count.
        return "[{\"shell\":\"xdg_shell\",\"app_id\":\"example.c_seed_3ac50017.yardloop\",\"name\":"
               "\"Yardloop 2022\"}]\n";
    }

    bool grab(const std::string& window, Image& img) override
    {
        const std::vector<std::string> w = words_of(view(window));
        // Eight words reach as far as the height; a picture does not need the title.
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
        // The last space becomes the end of the line: {"a", "Left"} is sent as "a Left\n". names
        // must hold at least one key, or there is no last character to replace.
        line.back() = '\n';
        // A keyboard that died shows as a failed write, not as the end of the test by SIGPIPE.
        void (*was)(int) = signal(SIGPIPE, SIG_IGN);
        const ssize_t written = write(keys_in_, line.data(), line.size());
        // Restored before the assertion below, which returns from the function when it fails.
        signal(SIGPIPE, was);
        ASSERT_EQ(written, static_cast<ssize_t>(line.size())) << read_file(keys_log_);
        // Each line sent has its answer read here, so that the next call does not take an old
        // "sent" for its own.
        EXPECT_EQ(keys_answer(), "sent") << read_file(keys_log_);
    }

    bool resize(const std::string& window, int width, int height) override
    {
        int status = 0;
        tool({"swaymsg", "[con_id=" + window + "]", "resize", "set", "width", std::to_string(width), "px",
              "height", std::to_string(height), "px"},
             &status);
        // Success means that swaymsg took the command; the program may draw at the new size only
        // later, which wait_for() allows for.
        return status == 0;
    }

private:
    // wl_keys --serve, a keyboard for the whole session: key names go in on a pipe, "sent" comes back.
    bool start_keyboard()
    {
        if (std::strlen(YARDLOOP_WL_KEYS) == 0) {
            // Written to the keyboard's log, which failure() shows.
            write_file(keys_log_, "not built (YARDLOOP_VIRTUAL_KEYBOARD_XML)\n");
            return false;
        }
        int in[2], out[2];
        // Close-on-exec keeps these ends out of programs spawned later. One that inherited the
        // write end of in would keep wl_keys from seeing the end of its input.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return false;
        SpawnOptions o;
        o.in_fd = in[0];
        o.out_fd = out[1];
        o.err_path = keys_log_;
        keys_pid_ = spawn({YARDLOOP_WL_KEYS, "--delay", "30", "--serve"}, env_, o);
        // The child has its own copies of these two ends. If out[1] stayed open here, reading from
        // a wl_keys that had died would wait out patience() instead of ending at once.
        close(in[0]);
        close(out[1]);
        keys_in_ = in[1];
        keys_out_ = out[0];
        // Waits for the keyboard to announce itself, so no key is sent before it can type.
        return keys_answer() == "ready";
    }
    // wl_keys' next line, or "" when none comes within patience().
    std::string keys_answer()
    {
        std::string line;
        pollfd p{keys_out_, POLLIN, 0};
        char c;
        // Reading one byte at a time takes nothing beyond the newline, which leaves a following
        // answer in the pipe. The time limit applies to each byte, and a line cut short by it or
        // by the end of the pipe is returned as far as it came.
        while (poll(&p, 1, static_cast<int>(patience() * 1000)) > 0 && read(keys_out_, &c, 1) == 1 &&
               c != '\n')
            line += c;
        return line;
    }
    static void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static bool ends_with(const std::string& s, const std::string& tail)
    {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }
    // For use before env_ is filled: the command gets the test's own environment and needs no
    // compositor.
    std::string tool_in_dir(const std::vector<std::string>& argv) const
    {
        int status = 0;
        return run_tool(argv, environment(), &status);
    }
    // Every view of the compositor, a line each: id, shell, app id, visible=, x, y, width, height, title.
    std::string views()
    {
        // The recursion walks tiled and floating children alike; asking for a pid leaves out
        // containers that only hold other windows.
        return tool({"sh", "-c",
                     "swaymsg -r -t get_tree | jq -r 'recurse(.nodes[]?, .floating_nodes[]?) | "
                     "select(.type == \"con\" or .type == \"floating_con\") | select(.pid != null) | "
                     "\"\\(.id) \\(.shell) \\(.app_id) visible=\\(.visible) \\(.rect.x) \\(.rect.y) "
                     "\\(.rect.width) \\(.rect.height) \\(.name)\"'"});
    }
    std::string view(const std::string& window)
    {
        // The whole first word is compared, so window 1 does not match a line for 12. The callers
        // recognise the "" of a missing window by its word count.
        for (const std::string& line : lines_of(views()))
            if (!words_of(line).empty() && words_of(line)[0] == window)
                return line;
        return "";
    }

    TempDir dir_;
    std::string log_, wayland_, ipc_;
    // Uses dir_, so it has to be declared after it: members are initialised in the order of their
    // declaration.
    std::string keys_log_ = dir_.path() + "/wl_keys.log";
    pid_t pid_ = -1, keys_pid_ = -1;
    // -1 marks an end that is not open, which keys() and the destructor test for.
    int keys_in_ = -1, keys_out_ = -1;
    bool ready_ = false;
};

} // namespace

std::unique_ptr<Screen> new_sway_screen()
{
    return std::make_unique<SwayScreen>();
}
