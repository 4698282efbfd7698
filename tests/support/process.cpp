// Child processes: argument lists and an environment to hand them, starting, waiting for and running one.
#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/text.h"

extern char** environ;

std::vector<std::string> environment(const EnvChanges& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        bool changed = false;
        for (const auto& c : changes)
            changed |= entry.compare(0, c.first.size() + 1, c.first + "=") == 0;
        if (!changed)
            env.push_back(entry);
    }
    for (const auto& c : changes)
        if (c.second)
            env.push_back(c.first + "=" + c.second);
    return env;
}

std::vector<char*> c_strings(std::vector<std::string>& v)
{
    std::vector<char*> p;
    for (std::string& s : v)
        p.push_back(&s[0]);
    p.push_back(nullptr);
    return p;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
            const std::string& out_path, const std::string& err_path, int keep_fd)
{
    std::vector<std::string> args = argv, vars = env;
    std::vector<char*> av = c_strings(args);
    std::vector<char*> ev = c_strings(vars);
    pid_t pid = fork();
    if (pid != 0)
        return pid;

    // Child: only plain system calls from here on.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
        _exit(126);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0)
        _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd : {in, out, err})
        if (fd > 2)
            close(fd);
    if (keep_fd >= 0)
        fcntl(keep_fd, F_SETFD, 0);
    execvpe(av[0], av.data(), ev.data());
    _exit(127);
}

int wait_exit(pid_t pid, double timeout_s)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0)
            return -2;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A new empty file in /tmp, or "" when none can be made.
static std::string new_temp_file()
{
    char path[] = "/tmp/yardloop-run.XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return "";
    close(fd);
    return path;
}

Captured run_captured(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      double timeout_s, const std::string& cwd)
{
    Captured c;
    const std::string out = new_temp_file(), err = new_temp_file();
    if (!out.empty() && !err.empty()) {
        const pid_t pid = spawn(argv, env, cwd, out, err);
        c.status = pid > 0 ? wait_exit(pid, timeout_s) : -3;
        c.out = read_file(out);
        c.err = read_file(err);
    }
    for (const std::string& f : {out, err})
        if (!f.empty())
            unlink(f.c_str());
    return c;
}
