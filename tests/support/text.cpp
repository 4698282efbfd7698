// Whole files as text, and text cut into lines or words.
#include "tests/support/text.h"

#include <fstream>
#include <sstream>

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // An empty file and one that did not open both put no characters into s, so a caller cannot
    // tell them apart.
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::string lf_line_ends(const std::string& text)
{
    std::string lf;
    // A '\r' goes only when the very next character is '\n', and that '\n' is then copied:
    // "a\r\r\nb" keeps its first '\r' and becomes "a\r\nb".
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lf += text[i];
    return lf;
}
