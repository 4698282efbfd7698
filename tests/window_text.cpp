// Prints the texts of a shown top-level window's static controls, the window found by its exact
// caption: what a message box says. Exit status 1 when no such window shows.
#include <cstdio>

#include <windows.h>

// Each static control's text on a line of its own; an icon's, which is empty, is left out.
static BOOL CALLBACK PrintStaticText(HWND child, LPARAM)
{
    char kind[64] = "";
    char text[4096] = "";
    GetClassNameA(child, kind, sizeof kind);
    if (lstrcmpiA(kind, "Static") == 0 && GetWindowTextA(child, text, sizeof text) > 0)
        printf("%s\n", text);
    return TRUE;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: window_text CAPTION\n");
        return 2;
    }
    HWND window = FindWindowA(nullptr, argv[1]);
    if (!window || !IsWindowVisible(window)) {
        fprintf(stderr, "window_text: no window titled \"%s\" shows\n", argv[1]);
        return 1;
    }
    EnumChildWindows(window, PrintStaticText, 0);
    return 0;
}
