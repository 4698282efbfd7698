// The console on Windows, for a GUI program: the parent's terminal where there is one, else message boxes.
#include "common/console.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <io.h>
#include <windows.h>

// Whether a C stream goes somewhere: a console, a file or a pipe. A GUI program started from Explorer
// or a shortcut has none of these, and its streams write nothing and read the end of input at once.
static bool Connected(FILE* stream)
{
    const int fd = _fileno(stream);
    if (fd < 0)
        return false;
    const intptr_t handle = _get_osfhandle(fd);
    if (handle == 0 || handle == -1 || handle == -2) // -2: no console was ever given to the descriptor
        return false;
    return GetFileType(reinterpret_cast<HANDLE>(handle)) != FILE_TYPE_UNKNOWN;
}

// The message without its line end, in a box over the program's window, until OK.
static void ShowBox(const char* message, UINT icon)
{
    std::string text(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    MessageBoxA(GetActiveWindow(), text.c_str(), "Yardloop", MB_OK | icon | MB_SETFOREGROUND);
}

void AttachTerminal()
{
    // Streams handed a file or a pipe keep it; only those with nowhere to go get the terminal.
    const bool out = Connected(stdout), err = Connected(stderr);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!out)
        freopen("CONOUT$", "w", stdout);
    if (!err)
        freopen("CONOUT$", "w", stderr);
}

void PromptAndWait(const char* message)
{
    fputs(message, stdout);
    fflush(stdout); // seen before the wait, also when standard output is a pipe or a file
    // Standard input handed to the program (a console, a file, a pipe) is read as anywhere else. The
    // parent's terminal is not: the shell that started a GUI program reads it again at once.
    if (Connected(stdin))
        getchar();
    else
        ShowBox(message, MB_ICONWARNING);
}

void ReportError(const char* message)
{
    fputs(message, stderr);
    fflush(stderr);
    if (!Connected(stderr))
        ShowBox(message, MB_ICONERROR);
}
