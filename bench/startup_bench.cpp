// Start-up cost: launch to first presented frame of yardloop against a minimal window program,
// each started R times in turn with the first-swap shim preloaded.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long monotonic_ns()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The environment of a launch: ours, with the shim preloaded and told where to write its stamp.
std::vector<std::string> launch_env(const std::string& stamp_file)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (strncmp(*e, "LD_PRELOAD=", 11) && strncmp(*e, "YARDLOOP_FIRST_SWAP_FILE=", 25))
            env.push_back(*e);
    }
    env.push_back(std::string("LD_PRELOAD=") + FIRST_SWAP_SHIM);
    env.push_back("YARDLOOP_FIRST_SWAP_FILE=" + stamp_file);
    return env;
}

// What a failed run wrote on standard error, so the failure says why.
void show_errors(const std::string& err_file)
{
    FILE* f = fopen(err_file.c_str(), "r");
    if (!f)
        return;
    char line[512];
    while (fgets(line, sizeof line, f))
        fprintf(stderr, "  | %s", line);
    fclose(f);
}

// Starts program from the current folder with no input, its output silenced and its errors kept in
// err_file; returns the ms from just before the fork to the first presented frame, or a negative
// number when the run failed.
double launch(const char* program, const std::vector<std::string>& env, const std::string& stamp_file,
              const std::string& err_file)
{
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program), nullptr};
    unlink(stamp_file.c_str());

    long long t0 = monotonic_ns();
    pid_t pid = fork();
    if (pid < 0) {
        fprintf(stderr, "startup_bench: fork failed: %s\n", strerror(errno));
        return -1;
    }
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err >= 0 ? err : null, 2);
        execve(program, argv, envp.data());
        _exit(127);
    }

    // Wait up to a minute; a program that never presents a frame is killed and reported.
    int status = 0;
    long long deadline = t0 + 60LL * 1000000000LL;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (monotonic_ns() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            fprintf(stderr, "startup_bench: %s presented no frame within 60 s\n", program);
            show_errors(err_file);
            return -1;
        }
        usleep(200);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "startup_bench: %s ended with status %d (signal %d)\n", program,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        show_errors(err_file);
        return -1;
    }

    FILE* f = fopen(stamp_file.c_str(), "r");
    long long t1 = 0;
    if (!f || fscanf(f, "%lld", &t1) != 1) {
        fprintf(stderr, "startup_bench: %s left no first-frame stamp in %s\n", program, stamp_file.c_str());
        if (f)
            fclose(f);
        return -1;
    }
    fclose(f);
    return static_cast<double>(t1 - t0) / 1e6;
}

void print_row(const char* name, const std::vector<double>& v)
{
    printf("  %-16s %8.2f ms  (min %.2f, max %.2f)\n", name, median(v), *std::min_element(v.begin(), v.end()),
           *std::max_element(v.begin(), v.end()));
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 21;
    if (argc == 3 && !strcmp(argv[1], "--runs"))
        runs = atoi(argv[2]);
    else if (argc != 1)
        runs = 0;
    if (runs < 1) {
        fprintf(stderr, "usage: startup_bench [--runs R]\n"
                        "  run from a build folder directly below the repository root\n");
        return 2;
    }
    if (access("../default.vert", R_OK) != 0 || access("../models/unitcube.obj", R_OK) != 0) {
        fprintf(stderr, "startup_bench: ../default.vert or ../models/unitcube.obj not found: "
                        "run from a build folder directly below the repository root\n");
        return 2;
    }

    // Scratch files: the first-frame stamp and the standard error of the latest run.
    char stamp[] = "/tmp/yardloop_first_swap_XXXXXX";
    char errors[] = "/tmp/yardloop_startup_err_XXXXXX";
    int fd = mkstemp(stamp);
    int efd = fd < 0 ? -1 : mkstemp(errors);
    if (fd < 0 || efd < 0) {
        fprintf(stderr, "startup_bench: cannot make scratch files in /tmp: %s\n", strerror(errno));
        return 1;
    }
    close(fd);
    close(efd);
    std::vector<std::string> env = launch_env(stamp);

    // One unmeasured launch each fills the file cache; then the two programs take turns.
    std::vector<double> program_ms, minimal_ms;
    bool ok =
        launch(YARDLOOP_BIN, env, stamp, errors) >= 0 && launch(MINIMAL_WINDOW_BIN, env, stamp, errors) >= 0;
    for (int r = 0; ok && r < runs; ++r) {
        double a = launch(YARDLOOP_BIN, env, stamp, errors);
        double b = launch(MINIMAL_WINDOW_BIN, env, stamp, errors);
        ok = a >= 0 && b >= 0;
        program_ms.push_back(a);
        minimal_ms.push_back(b);
    }
    unlink(stamp);
    unlink(errors);
    if (!ok)
        return 1;

    printf("start-up bench: launch to first presented frame, %d runs each, alternating, median\n", runs);
    print_row("yardloop", program_ms);
    print_row("minimal window", minimal_ms);
    printf("  ratio yardloop / minimal  %.2f   (difference %.2f ms)\n",
           median(program_ms) / median(minimal_ms), median(program_ms) - median(minimal_ms));
    return 0;
}
