// A private Xvfb on a display number of its own, stopped with its owner.
#include "tests/e2e/private_x.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "tests/e2e/program.h"
#include "tests/support/emulation.h"
#include "tests/support/process.h"
#include "tests/support/text.h"

PrivateX::PrivateX(const std::vector<std::string>& options)
{
    log_ = logs_.path() + "/xvfb.log";
    // A numbered display takes its lock file or gives up, so parallel servers never share one.
    for (int attempt = 0; attempt < 40 && display_.empty(); ++attempt)
        start(":" + std::to_string(300 + (getpid() * 7 + attempt * 37) % 600), options);
}

std::string PrivateX::log() const
{
    return read_file(log_);
}

void PrivateX::start(const std::string& display, const std::vector<std::string>& options)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    // -noreset: the server is not rebuilt when its last client (the probe below) leaves, so
    // the program never connects to one half rebuilt.
    std::vector<std::string> argv = {"Xvfb",    display,   "-displayfd",  std::to_string(fds[1]),
                                     "-screen", "0",       "1024x768x24", "-nolisten",
                                     "tcp",     "-noreset"};
    argv.insert(argv.end(), options.begin(), options.end());
    pid_ = spawn(argv, environment({}), "", "/dev/null", log_, fds[1]);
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

void PrivateX::stop()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        wait_exit(pid_, 10.0);
    }
    pid_ = -1;
}
