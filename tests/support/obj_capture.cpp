// Test helpers for the model reader: one call's result and output, and the first difference of two.
#include "tests/support/obj_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

void run_reader(ObjReader reader, const std::string& path, ObjResult& into)
{
    // Standard output goes to one unnamed temporary file, emptied before each call.
    static FILE* capture = tmpfile();
    if (capture == nullptr)
        throw std::runtime_error("tmpfile failed");
    fflush(stdout);
    if (ftruncate(fileno(capture), 0) != 0)
        throw std::runtime_error("ftruncate failed");
    rewind(capture);
    int saved = dup(STDOUT_FILENO);
    dup2(fileno(capture), STDOUT_FILENO);
    into.ok = reader(path.c_str(), into.positions, into.uvs, into.normals);
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string text;
    rewind(capture);
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, capture)) > 0)
        text.append(chunk, n);
    into.out += text;
}

// Position and bit patterns of the first float where two lists differ.
static std::string first_float_difference(const char* what, const std::vector<float>& a,
                                          const std::vector<float>& b)
{
    std::ostringstream s;
    if (a.size() != b.size()) {
        s << what << ": " << a.size() << " floats against " << b.size();
        return s.str();
    }
    for (size_t i = 0; i < a.size(); ++i) {
        uint32_t x, y;
        std::memcpy(&x, &a[i], 4);
        std::memcpy(&y, &b[i], 4);
        if (x != y) {
            s << what << " float " << i << ": " << a[i] << " (0x" << std::hex << x << ") against " << b[i]
              << " (0x" << y << ")";
            return s.str();
        }
    }
    return "";
}

std::string difference(const ObjResult& a, const ObjResult& b)
{
    if (a.ok != b.ok)
        return std::string("result ") + (a.ok ? "true" : "false") + " against " + (b.ok ? "true" : "false");
    if (a.out != b.out)
        return "output \"" + a.out + "\" against \"" + b.out + "\"";
    std::string d = first_float_difference("positions", floats(a.positions), floats(b.positions));
    if (d.empty())
        d = first_float_difference("uvs", floats(a.uvs), floats(b.uvs));
    if (d.empty())
        d = first_float_difference("normals", floats(a.normals), floats(b.normals));
    return d;
}
