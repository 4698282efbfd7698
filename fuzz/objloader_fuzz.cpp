// Fuzz target: loadOBJ, whole and with a small buffer, against the fscanf reference on the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/objloader.h"
#include "common/objloader_buffered.h"
#include "tests/support/obj_capture.h"
#include "tests/support/obj_reference.h"

namespace {

// Read by small_buffer at call time: the reader signature passed to run_reader has no size
// argument.
size_t small_buffer_size = 2;

bool small_buffer(const char* path, std::vector<glm::vec4>& v, std::vector<glm::vec2>& t,
                  std::vector<glm::vec3>& n)
{
    return loadOBJBuffered(path, small_buffer_size, v, t, n);
}

const TempDir& folder()
{
    // Built on the first call and kept, so each input overwrites the same input.obj.
    static TempDir dir;
    return dir;
}

void check(const char* name, const ObjResult& got, const ObjResult& want)
{
    std::string d = difference(got, want);
    if (d.empty())
        return;
    fprintf(stderr, "objloader_fuzz: %s differs from the fscanf reference: %s\n", name, d.c_str());
    // Aborting makes the fuzzer count the mismatch as a crash and keep the input.
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = folder().write("input.obj", std::string(reinterpret_cast<const char*>(data), size));
    ObjResult want, fast, small;
    run_reader(loadOBJReference, path, want);
    run_reader(loadOBJ, path, fast);
    check("loadOBJ", fast, want);
    // Gives 2 to 32: a 40-byte input has 40 % 31 = 9, so 11. It must be set before the run below.
    small_buffer_size = 2 + size % 31; // the cuts move with the input's length
    run_reader(small_buffer, path, small);
    check("loadOBJ with a small buffer", small, want);
    return 0;
}
