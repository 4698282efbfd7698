// The console a message reaches: the terminal, a file or a pipe, or on a system without one a message box.
#pragma once

// Gives a program that started without a console (a Windows GUI program) the terminal it was started
// from, where there is one, for the standard streams that were not handed a file or a pipe.
void AttachTerminal();

// Prints the message on standard output and waits for one character on standard input; where the
// program has no standard input (a Windows program started from Explorer or a shortcut), a message
// box shows the message below earlier_line, the line printed before it that tells what it is about
// (nullptr: none), and its OK stands in for the key.
void PromptAndWait(const char* earlier_line, const char* message);

// Prints the error on standard error; where that reaches nothing, a message box shows it too.
void ReportError(const char* message);
