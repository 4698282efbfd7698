// The console on Windows, for a GUI program: the parent's terminal where there is one, else message boxes.
#include "common/console.h"
#include "common/console_streams.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <io.h>
#include <windows.h>

// Where a C stream goes. A GUI program started from Explorer or a shortcut has nowhere for any, and
// its streams write nothing and read the end of input at once.
static StreamTarget TargetOf(FILE* stream)
{
    const int fd = _fileno(stream);
    if (fd < 0)
        return StreamTarget::nothing;
    const intptr_t handle = _get_osfhandle(fd);
    if (handle == 0 || handle == -1 || handle == -2) // -2: no console was ever given to the descriptor
        return StreamTarget::nothing;
    switch (GetFileType(reinterpret_cast<HANDLE>(handle))) {
    case FILE_TYPE_CHAR:
        return StreamTarget::console;
    case FILE_TYPE_PIPE:
        return StreamTarget::pipe;
    case FILE_TYPE_UNKNOWN:
        return StreamTarget::nothing;
    default:
        return StreamTarget::file;
    }
}

static StandardStreams Streams()
{
    return {TargetOf(stdin), TargetOf(stdout), TargetOf(stderr)};
}

// The message without its line end, after the line printed before it, in a box over the program's
// window, until OK.
static void ShowBox(const char* earlier_line, const char* message, UINT icon)
{
    std::string text;
    for (const char* part : {earlier_line, message}) {
        if (part == nullptr)
            continue;
        if (!text.empty())
            text += '\n';
        text += part;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
    }
    MessageBoxA(GetActiveWindow(), text.c_str(), "Yardloop", MB_OK | icon | MB_SETFOREGROUND);
}

void AttachTerminal()
{
    // Streams handed a file, a pipe or a console keep it; only those with nowhere to go get the terminal.
    const StandardStreams given = Streams();
    if (!WantsTerminal(given))
        return;
    const StandardStreams now = WithTerminal(given, AttachConsole(ATTACH_PARENT_PROCESS) != 0);
    if (now.out != given.out)
        freopen("CONOUT$", "w", stdout);
    if (now.err != given.err)
        freopen("CONOUT$", "w", stderr);
}

void PromptAndWait(const char* earlier_line, const char* message)
{
    fputs(message, stdout);
    fflush(stdout); // seen before the wait, also when standard output is a pipe or a file
    // Standard input handed to the program (a console, a file, a pipe) is read as anywhere else; the
    // parent's terminal is not, as the shell that started a GUI program reads it again at once.
    if (PromptInBox(Streams()))
        ShowBox(earlier_line, message, MB_ICONWARNING);
    else
        getchar();
}

void ReportError(const char* message)
{
    fputs(message, stderr);
    fflush(stderr);
    if (ErrorInBox(Streams()))
        ShowBox(nullptr, message, MB_ICONERROR);
}
