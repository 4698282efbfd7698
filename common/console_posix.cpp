// The console on POSIX systems and the web: the standard streams as they are.
#include "common/console.h"

#include <cstdio>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// On a web page the error also goes to the page's status line, where the page has one (Module.reportError).
#ifdef EM_JS_DEPS
EM_JS_DEPS(yardloop_console, "$UTF8ToString");
#endif
EM_JS(void, report_on_page, (const char* message), {
    if (Module["reportError"])
        Module["reportError"](UTF8ToString(message));
});
#endif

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
#ifdef __EMSCRIPTEN__
    report_on_page(message);
#endif
}
