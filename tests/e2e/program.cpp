// The program under test: the command that starts it, its environment on X11, and the process itself.
#include "tests/e2e/program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/support/emulation.h"
#include "tests/support/text.h"

namespace {

// The program the tools are about: from its start until the test waits for it or lets it go.
Program* watched = nullptr;

// Whether the watched program has ended by itself.
bool watched_ended()
{
    // With nothing watched the answer is no, so tools can run before a program starts, as
    // PrivateX's probe of its display does, and after wait().
    return watched != nullptr && !watched->running();
}

} // namespace

double settle()
{
    return emulated() ? 120.0 : 5.0;
}

std::string run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& env, int* status)
{
    if (watched_ended())
        throw std::runtime_error(watched->report());
    const std::string out = new_temp_file(), err = new_temp_file();
    // Without both temporary files no tool starts: the loop is skipped and *status stays -3.
    const pid_t pid = out.empty() || err.empty() ? -1 : spawn(argv, env, "", out, err);
    // The tool's end, or its timeout; once the program has ended, the tool has settle() more to end.
    auto cut = Clock::now() + std::chrono::duration<double>(patience());
    bool program_ended = false;
    *status = -3;
    while (pid > 0) {
        int s = 0;
        // An exit code is passed on as it is and a death by signal becomes 128 plus its number, so
        // SIGTERM (15) gives 143; -1 is kept for a tool killed at the cut.
        if (waitpid(pid, &s, WNOHANG) == pid) {
            *status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
            break;
        }
        if (!program_ended && watched_ended()) {
            program_ended = true;
            // The cut only ever moves forward: with settle() at 5 s, a tool with 30 s left gets 5,
            // one with 2 s left keeps 2.
            cut = std::min(cut, Clock::now() + std::chrono::duration<double>(settle()));
        }
        if (Clock::now() > cut) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait ends soon and leaves no zombie.
            waitpid(pid, &s, 0);
            *status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string text = read_file(out);
    for (const std::string& f : {out, err})
        if (!f.empty())
            remove(f.c_str());
    // A tool that ended by itself in the extra time still returns its output; the program's report
    // replaces only a tool that had to be killed.
    if (program_ended && *status == -1)
        throw std::runtime_error(watched->report());
    return text;
}

std::vector<std::string> program_command()
{
    // An empty variable counts as unset. A command given here replaces the emulator as well as the
    // binary.
    const char* command = getenv("YARDLOOP_E2E_COMMAND");
    if (command && *command)
        return {"/bin/sh", "-c", command};
    std::vector<std::string> argv = emulator();
    argv.push_back(std::string(YARDLOOP_BINARY_DIR) + "/yardloop");
    return argv;
}

bool windows_program()
{
    const char* system = getenv("YARDLOOP_E2E_SYSTEM");
    return system && std::string(system) == "windows";
}

std::string console_text(const std::string& raw)
{
    return windows_program() ? lf_line_ends(raw) : raw;
}

std::string working_folder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : ".";
}

const std::string& empty_runtime_dir()
{
    // One folder serves the whole test process, and being static it outlives the pointer on_x11
    // takes from it.
    static TempDir dir("end_to_end_test_xdg");
    return dir.path();
}

EnvChanges on_x11(const char* display)
{
    return {
        {"DISPLAY", display}, {"WAYLAND_DISPLAY", nullptr}, {"XDG_RUNTIME_DIR", empty_runtime_dir().c_str()}};
}

Program::Program(const EnvChanges& env_changes, int out_fd)
{
    SpawnOptions options;
    options.out_path = output_.path() + "/stdout.txt";
    options.err_path = output_.path() + "/stderr.txt";
    // The destructor signals the process group -pid_, which needs the child to lead a group of its
    // own.
    options.new_session = true;
    // The GL driver is unloaded at glfwTerminate and leaves allocations LeakSanitizer reports
    // without a stack; the exit status stays the program's, and stderr is checked for leaks of ours.
    EnvChanges changes = env_changes;
    lsan_ = std::string(getenv("LSAN_OPTIONS") ? getenv("LSAN_OPTIONS") : "");
    // The caller's options stay in front: "a=1" becomes "a=1:exitcode=0".
    lsan_ += (lsan_.empty() ? "" : ":") + std::string("exitcode=0");
    changes.emplace_back("LSAN_OPTIONS", lsan_.c_str());
    options.out_fd = out_fd;
    pid_ = spawn(program_command(), environment(changes), options);
    options_ = options;
    watched = this;
}

Program::~Program()
{
    // A newer Program may have taken over the watch, and must keep it.
    if (watched == this)
        watched = nullptr;
    if (pid_ > 0) {
        // The negative pid reaches the whole group, so children of a shell or emulator end too.
        kill(-pid_, SIGKILL);
        wait_exit(pid_, 10.0);
    }
}

int Program::wait(double timeout_s)
{
    // From here on the program's end is expected, so run_tool must not throw over it.
    if (watched == this)
        watched = nullptr;
    if (pid_ > 0)
        status_ = wait_exit(pid_, timeout_s);
    pid_ = -1;
    // A repeated call, or one after running() has reaped the process, returns the stored status.
    return status_;
}

bool Program::running()
{
    int status = 0;
    // A process can be reaped only once, so its end is kept both raw, for report(), and as an exit
    // status, for wait(). Clearing pid_ stops later signals from reaching a reused number.
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
        end_ = status;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
    }
    return pid_ > 0;
}

std::string Program::out() const
{
    return console_text(read_file(options_.out_path));
}

std::string Program::err() const
{
    return console_text(read_file(options_.err_path));
}

std::string Program::exe() const
{
    char buffer[4096];
    const std::string link = "/proc/" + std::to_string(pid_) + "/exe";
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    // readlink adds no terminating zero, so the length comes from n.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

std::string Program::report()
{
    // Asked before standard error is read, so that an ended program's last lines are included and
    // end_ is set.
    const bool runs = running();
    const std::vector<std::string> lines = lines_of(err());
    const size_t shown = std::min<size_t>(lines.size(), 20);
    std::string r = runs ? "the program still runs" : "the program ended by itself (" + ending(end_) + ")";
    r += lines.empty() ? ", with nothing on standard error\n" : "; the end of its standard error:\n";
    // Of 50 lines, those at indexes 30 to 49 are shown; of 3, all.
    for (size_t i = lines.size() - shown; i < lines.size(); ++i)
        r += "  " + lines[i] + "\n";
    return r;
}
