// The console on POSIX systems: the standard streams as they are.
#include "common/console.h"

#include <cstdio>

void AttachTerminal() {}

void PromptAndWait(const char* message)
{
    fputs(message, stdout);
    fflush(stdout); // seen before the wait, also when standard output is a pipe or a file
    getchar();
}

void ReportError(const char* message)
{
    fputs(message, stderr);
}
