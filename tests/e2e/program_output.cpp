// What the program printed: its standard error without the GL driver's leaks, its start-up lines, and
// lines read from a pipe.
#include "tests/e2e/program_output.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/e2e/program.h"
#include "tests/support/models.h"
#include "tests/support/text.h"

std::string without_driver_leaks(const std::string& err)
{
    const size_t at = err.find("ERROR: LeakSanitizer");
    if (at == std::string::npos)
        return err;
    const std::string report = err.substr(at);
    std::vector<std::string> lines = lines_of(report);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].find("leak of") == std::string::npos)
            continue;
        // Frame #0 is the allocator; #1 allocated it. A frame of ours is symbolized to one of our
        // sources ("in f() ROOT/file.cpp:12"); a bare module offset, "(ROOT/build/yardloop+0x...)",
        // is an address that no loaded module holds, such as one of a plugin already unloaded.
        const std::string our_source = std::string(" ") + YARDLOOP_ROOT + "/";
        for (size_t j = i + 1; j < lines.size() && lines[j].find("#") != std::string::npos; ++j) {
            if (lines[j].find("#1 ") != std::string::npos) {
                EXPECT_EQ(lines[j].find(our_source), std::string::npos)
                    << "leak of the program: " << lines[i] << "\n"
                    << lines[j];
                break;
            }
        }
    }
    // Keep the lines before the report, without its "==pid==" prefix, banner and the empty line above.
    std::vector<std::string> before = lines_of(err.substr(0, at));
    if (!before.empty())
        before.pop_back();
    while (!before.empty() && before.back().find_first_not_of('=') == std::string::npos)
        before.pop_back();
    std::string kept;
    for (const std::string& line : before)
        kept += line + "\n";
    return kept;
}

void expect_startup_output(const std::string& out)
{
    std::vector<std::string> lines = lines_of(out);
    ASSERT_EQ(lines.size(), 15u) << "stdout:\n" << out;
    EXPECT_EQ(lines[0].rfind("Renderer: ", 0), 0u) << lines[0];
    EXPECT_GT(lines[0].size(), std::strlen("Renderer: ")) << lines[0];
    EXPECT_EQ(lines[1].rfind("OpenGL version supported ", 0), 0u) << lines[1];
    EXPECT_GT(lines[1].size(), std::strlen("OpenGL version supported ")) << lines[1];
    // A run that names the context the program must get (a CI stage under a capped driver).
    const char* expected = getenv("YARDLOOP_EXPECT_GL_VERSION");
    if (expected) {
        EXPECT_EQ(lines[1].rfind(std::string("OpenGL version supported ") + expected, 0), 0u) << lines[1];
    }
    EXPECT_EQ(lines[2], "OpenGL window successfully created");

    // Every face record of a model gives three vertices.
    for (int m = 0; m < 4; ++m) {
        const int faces = face_records(model_path(model_files[m]));
        ASSERT_GT(faces, 0) << model_files[m];
        EXPECT_EQ(lines[3 + 3 * m], std::string("Loading OBJ file ../models/") + model_files[m] + "...");
        EXPECT_EQ(lines[4 + 3 * m], "Model loaded");
        EXPECT_EQ(lines[5 + 3 * m], "Vertices read: " + std::to_string(3 * faces));
    }
}

std::vector<std::string> read_lines(int fd, size_t count, double timeout_s)
{
    std::string text;
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeout_s);
    while (lines_of(text).size() < count || (!text.empty() && text.back() != '\n')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, POLLIN, 0};
        char buffer[4096];
        ssize_t n = 0;
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
            (n = read(fd, buffer, sizeof buffer)) <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return lines_of(console_text(text));
}

std::string joined_lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& x : v)
        s += "\n  " + x;
    return s;
}
