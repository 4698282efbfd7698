// Where a GUI program's standard streams go: which take the parent's terminal, and when a box stands in.
#pragma once

// Where a standard stream goes: nowhere (a Windows GUI program started from Explorer or a shortcut),
// a console (a terminal, or another character device), a file or a pipe.
enum class StreamTarget { nothing, console, file, pipe };

struct StandardStreams {
    StreamTarget in, out, err;
};

// Whether to ask for the parent's terminal: only for an output stream that goes nowhere. Standard
// input never takes it (the shell that started a GUI program reads the terminal again at once).
bool WantsTerminal(const StandardStreams& given);

// The streams once the parent's terminal is attached (attached false: there was none): each output
// stream that went nowhere writes to it, every other stream keeps what it was given.
StandardStreams WithTerminal(const StandardStreams& given, bool attached);

// Whether the prompt's wait shows a message box instead of reading standard input: there is none.
bool PromptInBox(const StandardStreams& streams);

// Whether an error shows in a message box too: standard error reaches nothing.
bool ErrorInBox(const StandardStreams& streams);
