// Whole files as text, text cut into lines or words, and numbers listed in a line.
#pragma once

#include <string>
#include <vector>

// The bytes of a file, or "" when it cannot be read.
std::string read_file(const std::string& path);

// Lines without their '\n'; a last line without one counts too.
std::vector<std::string> lines_of(const std::string& text);

// Words separated by white space.
std::vector<std::string> words_of(const std::string& text);

// The text with each "\r\n" as "\n": what a program printed on a text stream of the Windows C
// runtime, which writes every "\n" as "\r\n". A lone "\r" or "\n" stays as it is.
std::string lf_line_ends(const std::string& text);

// The numbers in decimal, each after a space: " 1 2 3".
template <typename T> std::string spaced(const std::vector<T>& numbers)
{
    std::string text;
    for (const T& n : numbers)
        text += " " + std::to_string(n);
    return text;
}
