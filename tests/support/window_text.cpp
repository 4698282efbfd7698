// Prints the texts of a shown top-level window's controls of one class, Static unless named (what a
// message box says; RichEdit: an installer's licence), the window found by its exact caption. Exit
// status 1 when no such window shows.
#include <cstdio>
#include <cstring>
#include <vector>

#include <windows.h>

// The class whose controls are read, matched at the start of a control's class name.
static const char* wanted = "Static";

// Each such control's text on a line of its own; an icon's, which is empty, is left out. The text is
// asked for by WM_GETTEXT, which the system carries to a control of another process.
static BOOL CALLBACK PrintText(HWND child, LPARAM)
{
    char kind[64] = "";
    GetClassNameA(child, kind, sizeof kind);
    if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, kind, static_cast<int>(strlen(wanted)), wanted,
                       -1) != CSTR_EQUAL)
        return TRUE;
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(child, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length) || length == 0)
        return TRUE;
    std::vector<char> text(length + 1, '\0');
    DWORD_PTR got = 0;
    if (SendMessageTimeoutA(child, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                            SMTO_ABORTIFHUNG, 5000, &got) &&
        got > 0)
        printf("%s\n", text.data());
    return TRUE;
}

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: window_text CAPTION [CLASS]\n");
        return 2;
    }
    if (argc == 3)
        wanted = argv[2];
    HWND window = FindWindowA(nullptr, argv[1]);
    if (!window || !IsWindowVisible(window)) {
        fprintf(stderr, "window_text: no window titled \"%s\" shows\n", argv[1]);
        return 1;
    }
    EnumChildWindows(window, PrintText, 0);
    return 0;
}
