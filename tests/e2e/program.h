// The program under test: the command that starts it, its environment on X11, and the process itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

using Clock = std::chrono::steady_clock;

// How long a picture may take to show what a key or a resize asked for; a fault shows within it.
double settle();

// Runs a helper tool to its end and returns its standard output; status receives its exit status.
// While a Program runs that the test has not waited for, the tools are about its window: when it has
// ended by itself before a tool starts, or during one that does not end within settle() after it,
// run_tool throws std::runtime_error with Program::report(), which fails the test at once.
std::string run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& env, int* status);

// The command that starts the program: YARDLOOP_E2E_COMMAND, a shell command line ("exec" in front makes
// the process started the program itself), or the build's program behind the cross build's emulator.
std::vector<std::string> program_command();

// Whether the program is a Windows one (YARDLOOP_E2E_SYSTEM=windows: run by Wine): its C runtime
// writes each "\n" on a text stream as "\r\n", and it has no SIGPIPE.
bool windows_program();
// The console text as the program printed it, with a Windows program's line ends back as "\n". A
// bare "\n" from a Windows program is left as it is, so that the comparisons show it.
std::string console_text(const std::string& raw);

// The test's working folder, where the program starts and the last screenshots are kept.
std::string working_folder();

// A folder for XDG_RUNTIME_DIR that holds no Wayland socket.
const std::string& empty_runtime_dir();

// The program's environment on X11 alone, at display (unset when null): with no WAYLAND_DISPLAY
// and no Wayland socket in its runtime folder, GLFW cannot pick Wayland even in a Wayland session.
EnvChanges on_x11(const char* display);

// The program started by its command in the test's working folder, in a session of its own so that
// nothing it starts outlives it.
class Program {
public:
    // Standard output goes to out_fd when given, else to a file that out() reads.
    explicit Program(const EnvChanges& env_changes, int out_fd = -1);
    ~Program();
    // Exit status after the program ends by itself; its output files can then be read.
    int wait(double timeout_s);
    bool running();
    std::string out() const;
    std::string err() const;
    // The file the started process runs, while it runs.
    std::string exe() const;
    // Whether it still runs or how it ended, and the last lines of its standard error.
    std::string report();

private:
    TempDir output_{"yardloop-e2e-program"};
    SpawnOptions options_;
    pid_t pid_ = -1;
    int status_ = -2;
    int end_ = -2; // its end as waitpid gave it, once running() saw it
    std::string lsan_;
};
