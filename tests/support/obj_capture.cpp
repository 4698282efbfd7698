// Test helpers for the model reader: one call's result and output, and the first difference of two.
#include "tests/support/obj_capture.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "tests/support/text.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Under node with the host's files, dup and dup2 reopen a descriptor's path, which standard output
// and an unlinked temporary file do not have, and close the host's descriptor under the one they
// replace. There standard output's entry in the file table is swapped instead: for fd >= 0 it becomes
// a copy of fd's entry with a position of its own, for fd < 0 the entry it held at first. The copy
// keeps the entry's class, whose accessors later Emscripten releases read the flags and position
// through, from a record (shared) that the copy gets a copy of.
EM_JS(void, point_stdout_at, (int fd), {
    if (!Module.firstStdout)
        Module.firstStdout = FS.streams[1];
    if (fd < 0) {
        FS.streams[1] = Module.firstStdout;
        return;
    }
    var from = FS.streams[fd];
    var copy = Object.assign(Object.create(Object.getPrototypeOf(from)), from, {fd : 1});
    if (from.shared)
        copy.shared = Object.assign({}, from.shared);
    FS.streams[1] = copy;
});
#endif

// Points standard output at the open file fd; returns what stdout_back needs to point it back.
static int stdout_to(int fd)
{
#ifdef __EMSCRIPTEN__
    point_stdout_at(fd);
    return -1;
#else
    int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    return saved;
#endif
}

static void stdout_back(int saved)
{
#ifdef __EMSCRIPTEN__
    (void)saved;
    point_stdout_at(-1);
#else
    dup2(saved, STDOUT_FILENO);
    close(saved);
#endif
}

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
    int saved = stdout_to(fileno(capture));
    into.ok = reader(path.c_str(), into.positions, into.uvs, into.normals);
    fflush(stdout);
    stdout_back(saved);

    std::string text;
    rewind(capture);
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, capture)) > 0)
        text.append(chunk, n);
#ifdef _WIN32
    // Standard output is a text stream, which writes each "\n" as "\r\n" on Windows.
    text = lf_line_ends(text);
#endif
    into.out += text;
}

void dump_result(const std::string& label, const std::string& path, const ObjResult& r)
{
    const char* dump = getenv("YARDLOOP_READER_DUMP");
    if (!dump)
        return;
    std::string out = r.out;
    for (size_t at = out.find(path); !path.empty() && at != std::string::npos; at = out.find(path, at))
        out.replace(at, path.size(), "<file>");
    std::ostringstream s;
    s << "== " << label.size() << " " << label << "\n"
      << (r.ok ? "ok" : "failed") << " " << out.size() << " " << out << "\n";
    const std::pair<const char*, std::vector<float>> lists[] = {
        {"positions", floats(r.positions)}, {"uvs", floats(r.uvs)}, {"normals", floats(r.normals)}};
    for (const auto& [name, list] : lists) {
        s << name << " " << list.size() << std::hex;
        for (float f : list) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            s << " " << bits;
        }
        s << std::dec << "\n";
    }
    FILE* f = fopen(dump, "ab");
    if (f == nullptr)
        throw std::runtime_error(std::string("cannot append to ") + dump);
    const std::string bytes = s.str();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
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
