// The console on POSIX systems and the web: the standard streams as they are.
#include "common/console.h"

#include <cstdio>

void AttachTerminal() {}

void PromptAndWait(const char*, const char* message)
{
    fputs(message, stdout);
    fflush(stdout); // seen before the wait, also when standard output is a pipe or a file
    // A web page's standard input is at its end (reading it would open the browser's prompt dialog),
    // so there the wait ends at once.
#ifndef __EMSCRIPTEN__
    getchar();
#endif
}

void ReportError(const char* message)
{
    fputs(message, stderr);
}
