// Test helpers for the model reader: temporary files, captured standard output, bit-exact lists.
#include "tests/obj_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Runs a model reader on files in a temporary folder and turns what it shows into values that can
// be compared bit by bit. A test writes its input through the folder object, passes the returned
// path to run_reader, and hands two results to difference. The vector lists are flattened to plain
// floats first, so one comparison serves all three. run_reader redirects the process's standard
// output through one shared capture file, so calls must not overlap.
TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "yardloop-obj.XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    std::string file = path_ + "/" + name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file);
    return file;
}

void run_reader(ObjReader reader, const std::string& path, ObjResult& into)
{
    // Standard output goes to one unnamed temporary file, emptied before each call.
    static FILE* capture = tmpfile();
    if (capture == nullptr)
        throw std::runtime_error("tmpfile failed");
    // Text already buffered must leave before the switch, or it would land in the capture.
    fflush(stdout);
    if (ftruncate(fileno(capture), 0) != 0)
        throw std::runtime_error("ftruncate failed");
    // ftruncate leaves the file offset alone; without this, output after an earlier call would
    // start past a gap of NUL bytes.
    rewind(capture);
    int saved = dup(STDOUT_FILENO);
    dup2(fileno(capture), STDOUT_FILENO);
    into.ok = reader(path.c_str(), into.positions, into.uvs, into.normals);
    // Flushed while descriptor 1 still points at the capture; later, the reader's buffered text
    // would go to the real output.
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string text;
    // The duplicated descriptor shares its offset with capture, which now stands after the
    // reader's output.
    rewind(capture);
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, capture)) > 0)
        text.append(chunk, n);
    into.out += text;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b)
{
    // The empty case returns before memcmp, since data() of an empty vector may be null.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Components are laid out vector by vector: two vec3 give six floats, x y z x y z.
template <class V> static std::vector<float> flatten(const std::vector<V>& v)
{
    std::vector<float> f;
    for (const V& x : v)
        for (int i = 0; i < V::length(); ++i)
            f.push_back(x[i]);
    return f;
}
std::vector<float> floats(const std::vector<glm::vec4>& v)
{
    return flatten(v);
}
std::vector<float> floats(const std::vector<glm::vec2>& v)
{
    return flatten(v);
}
std::vector<float> floats(const std::vector<glm::vec3>& v)
{
    return flatten(v);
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
        // Comparing as integers makes 0 and -0 differ (0x0 against 0x80000000) and lets identical
        // NaNs match.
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
    // Checked from result to output to lists; only the first mismatch is described.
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
