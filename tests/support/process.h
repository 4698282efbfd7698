// Child processes: argument lists and an environment to hand them, starting, waiting for and running one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Variables to replace (with a value) or remove (with nullptr).
using EnvChanges = std::vector<std::pair<std::string, const char*>>;

// This process's environment with the changes made.
std::vector<std::string> environment(const EnvChanges& changes = {});

// Pointers to the strings' characters followed by nullptr, as exec and main take them; valid while
// the strings are neither changed in length nor destroyed.
std::vector<char*> c_strings(std::vector<std::string>& v);

// Where a child runs, reads and writes, and how much address space it may map.
struct SpawnOptions {
    std::string cwd;                // working folder ("": this process's)
    std::string out_path, err_path; // files its standard output and error are written to
    int in_fd = -1;                 // descriptor for standard input (-1: /dev/null)
    int out_fd = -1, err_fd = -1;   // descriptors for standard output and error (-1: the files)
    int keep_fd = -1;               // a descriptor that stays open in the child
    uint64_t address_space = 0;     // RLIMIT_AS in bytes, set before exec (0: left as it is)
    bool new_session = false;       // a session and process group of its own, so kill(-pid) ends all of it
};

// Starts argv[0] (searched in PATH) with env, set up as the options say. On Windows only cwd and the
// two files can be set: it returns -1, with a message on standard error, when asked for more.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const SpawnOptions& options);

// Starts argv[0] with env, in cwd (unless empty), standard input from /dev/null and standard output
// and error into the two files. keep_fd stays open in the child.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
            const std::string& out_path, const std::string& err_path, int keep_fd = -1);

// Waits for a child's end: its status as waitpid gives it (on Windows, its exit code), -1 when it was still
// running at the timeout (it is then killed), -2 when it cannot be waited for.
int wait_status(pid_t pid, double timeout_s);

// A status from wait_status in words: "exit 0", "signal 6 (Aborted)", ...
std::string ending(int status);

// Waits for a child's exit: its exit status, 128 + signal when a signal ended it, -1 when it was
// still running at the timeout (it is then killed), -2 when it cannot be waited for.
int wait_exit(pid_t pid, double timeout_s);

// A new empty file in the system's temporary folder, or "" when none can be made.
std::string new_temp_file();

// What a program run to its end left: its status (as wait_exit) and its two output streams.
struct Captured {
    int status = -3;
    std::string out;
    std::string err;
};

// Runs argv to its end, or until the timeout, with its standard output and error captured.
Captured run_captured(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      double timeout_s, const std::string& cwd = "");
