// Child processes on POSIX systems: fork and exec, waitpid, and temporary files from mkstemp.
#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const SpawnOptions& options)
{
    // The copies and pointer arrays are built before fork because allocating in the child could
    // deadlock on a heap lock held by another thread at that moment.
    std::vector<std::string> args = argv, vars = env;
    std::vector<char*> av = c_strings(args);
    std::vector<char*> ev = c_strings(vars);
    pid_t pid = fork();
    // The parent leaves here with the child's id, or with -1 when fork failed. Later failures show
    // only as the child's exit status: 125, 126 or 127.
    if (pid != 0)
        return pid;

    // Child: only plain system calls from here on.
    const SpawnOptions& o = options;
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0)
        _exit(126);
    if (o.new_session && setsid() < 0)
        _exit(126);
    // The streams: descriptors given, or files opened here (closed at exec, their copies kept).
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    const int fds[3] = {o.in_fd >= 0 ? o.in_fd : open("/dev/null", O_RDONLY | O_CLOEXEC),
                        o.out_fd >= 0 ? o.out_fd : open(o.out_path.c_str(), flags, 0644),
                        o.err_fd >= 0 ? o.err_fd : open(o.err_path.c_str(), flags, 0644)};
    // dup2 gives the copy a clear close-on-exec flag, but does nothing when both numbers are
    // equal. A descriptor already in its place therefore has the flag cleared by fcntl, or exec
    // would close it.
    for (int i = 0; i < 3; ++i)
        if (fds[i] < 0 || (fds[i] == i ? fcntl(i, F_SETFD, 0) : dup2(fds[i], i)) < 0)
            _exit(126);
    if (o.keep_fd >= 0)
        fcntl(o.keep_fd, F_SETFD, 0);
    // The address-space limit, soft and hard.
    if (o.address_space > 0) {
        const rlimit limit = {rlim_t(o.address_space), rlim_t(o.address_space)};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(125);
    }
    // execvpe returns only on failure, so reaching the next line means the program could not be
    // started.
    execvpe(av[0], av.data(), ev.data());
    _exit(127);
}

int wait_status(pid_t pid, double timeout_s)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return status;
        if (r < 0)
            return -2;
        // The deadline is checked only after waitpid found the child running, so one that has
        // already ended reports its real status even with a timeout of 0.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This blocking wait collects the killed child, which would otherwise remain as a
            // zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string ending(int status)
{
    if (status == -1)
        return "still running at the timeout (killed)";
    if (status < 0)
        return "not a child that can be waited for";
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "status " + std::to_string(status);
}

int wait_exit(pid_t pid, double timeout_s)
{
    const int status = wait_status(pid, timeout_s);
    if (status < 0)
        return status;
    // Without WUNTRACED, waitpid reports only ended children, so one that did not exit was ended
    // by a signal: SIGKILL, 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A new empty file in /tmp, or "" when none can be made.
std::string new_temp_file()
{
    // A writable array, since mkstemp replaces the X characters in place with the name it chose.
    char path[] = "/tmp/yardloop-run.XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return "";
    close(fd);
    return path;
}
