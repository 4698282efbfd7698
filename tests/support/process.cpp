// Child processes: argument lists and an environment to hand them, and running one to its end.
// Starting and waiting are the system's (process_posix.cpp, process_windows.cpp).
#include "tests/support/process.h"

#include <stdio.h>
#include <stdlib.h>

#include "tests/support/text.h"

#ifdef _WIN32
#define environ _environ
#else
extern char** environ;
#endif

std::vector<std::string> environment(const EnvChanges& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        bool changed = false;
        // The comparison takes in the "=", so changing "HOM" tests "HOME" against "HOM=" and
        // leaves a variable HOME=/root alone.
        for (const auto& c : changes)
            changed |= entry.compare(0, c.first.size() + 1, c.first + "=") == 0;
        if (!changed)
            env.push_back(entry);
    }
    // Replacements go in after the old entries are dropped, so a replaced name does not appear
    // twice beside its inherited value. A nullptr value adds nothing, which is what removes the
    // variable.
    for (const auto& c : changes)
        if (c.second)
            env.push_back(c.first + "=" + c.second);
    return env;
}

std::vector<char*> c_strings(std::vector<std::string>& v)
{
    std::vector<char*> p;
    // For an empty string &s[0] still points at its terminating zero, so an empty argument stays
    // an argument and does not end the list early.
    for (std::string& s : v)
        p.push_back(&s[0]);
    p.push_back(nullptr);
    return p;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
            const std::string& out_path, const std::string& err_path, int keep_fd)
{
    SpawnOptions options;
    options.cwd = cwd;
    options.out_path = out_path;
    options.err_path = err_path;
    options.keep_fd = keep_fd;
    return spawn(argv, env, options);
}

Captured run_captured(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      double timeout_s, const std::string& cwd)
{
    Captured c;
    const std::string out = new_temp_file(), err = new_temp_file();
    if (!out.empty() && !err.empty()) {
        const pid_t pid = spawn(argv, env, cwd, out, err);
        // Waiting comes before reading, because the files are complete only once the child has
        // ended. The status -3 means that nothing was started, as it also does when a temporary
        // file could not be made.
        c.status = pid > 0 ? wait_exit(pid, timeout_s) : -3;
        c.out = read_file(out);
        c.err = read_file(err);
    }
    // If only one of the two files could be made, that one is still removed here.
    for (const std::string& f : {out, err})
        if (!f.empty())
            remove(f.c_str());
    return c;
}
