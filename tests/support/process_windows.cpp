// Child processes on Windows: CreateProcess with its output in files, and waiting on its handle.
#include "tests/support/process.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>

#include <filesystem>
#include <map>
#include <random>

namespace {

// The open handles of the children started, by process id.
std::map<pid_t, HANDLE>& children()
{
    static std::map<pid_t, HANDLE> handles;
    return handles;
}

// One argument quoted as the C runtime's command-line parser reads it back.
std::string command_word(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos)
        return arg;
    std::string q = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    q.append(2 * backslashes, '\\');
    return q + "\"";
}

// A file handle the child inherits: a file written from its start, or NUL for reading.
HANDLE inheritable(const std::string& path, bool write)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const SpawnOptions& options)
{
    const SpawnOptions& o = options;
    if (o.in_fd >= 0 || o.out_fd >= 0 || o.err_fd >= 0 || o.keep_fd >= 0 || o.address_space > 0 ||
        o.new_session) {
        fprintf(
            stderr,
            "spawn: descriptors, address-space limits and sessions are not set up for children on Windows\n");
        return -1;
    }
    // The program by its path with Windows' separators (a path from the build, such as
    // /work/build/genmodels.exe, then names the same file on the current drive).
    std::string program = argv.empty() ? "" : argv[0];
    for (char& c : program)
        c = c == '/' ? '\\' : c;
    std::string command = command_word(program);
    for (size_t i = 1; i < argv.size(); ++i)
        command += " " + command_word(argv[i]);
    std::string block;
    for (const std::string& var : env)
        block += var + '\0';
    block += '\0';

    HANDLE in = inheritable("NUL", false), out = inheritable(o.out_path, true),
           err = inheritable(o.err_path, true);
    pid_t pid = -1;
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in;
        si.hStdOutput = out;
        si.hStdError = err;
        PROCESS_INFORMATION pi = {};
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, &block[0],
                           o.cwd.empty() ? nullptr : o.cwd.c_str(), &si, &pi)) {
            CloseHandle(pi.hThread);
            pid = pid_t(pi.dwProcessId);
            children()[pid] = pi.hProcess;
        }
    }
    for (HANDLE h : {in, out, err})
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    return pid;
}

int wait_status(pid_t pid, double timeout_s)
{
    auto child = children().find(pid);
    if (child == children().end())
        return -2;
    HANDLE process = child->second;
    children().erase(child);
    DWORD code = 0;
    int status = -2;
    if (WaitForSingleObject(process, DWORD(timeout_s * 1000)) != WAIT_OBJECT_0) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
        status = -1;
    } else if (GetExitCodeProcess(process, &code)) {
        status = int(code);
    }
    CloseHandle(process);
    return status;
}

std::string ending(int status)
{
    if (status == -1)
        return "still running at the timeout (killed)";
    if (status < -1)
        return "not a child that can be waited for";
    char code[16];
    snprintf(code, sizeof code, "0x%08x", unsigned(status));
    // Exceptions that end a process (0xC0000005 and the like) leave their code as the exit code.
    return (unsigned(status) >= 0xC0000000u ? "exception " + std::string(code)
                                            : "exit " + std::to_string(status));
}

int wait_exit(pid_t pid, double timeout_s)
{
    return wait_status(pid, timeout_s);
}

std::string new_temp_file()
{
    std::random_device seed;
    std::mt19937 pick(seed());
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = (dir / ("yardloop-run." + std::to_string(pick()))).string();
        HANDLE h =
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return path;
        }
    }
    return "";
}
