// OBJ mesh reader: records scanned from a buffer by fscanf's rules, corners expanded at the end.
#include "common/objloader.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/obj_scan.h"

namespace {

using namespace objscan;

const size_t kBufferSize = 256 * 1024;

const char* const kParserMessage =
    "File can't be read by our simple parser :-( Try exporting with other options\n";

enum class Record { kPosition, kTexture, kNormal, kFace, kOther, kEnd };

// The next record's keyword. The usual "v ", "vt ", "vn " and "f " are recognised in place; any
// other word is read whole and compared as the C string it makes (up to a NUL byte, if any).
Record next_record(Input& in)
{
    skip_space(in);
    if (in.p == in.end)
        return Record::kEnd;
    in.want(256); // the whole of a usual record, for the fast paths
    const char* p = in.p;
    if (p[0] == 'v') {
        if (space_at(p + 1))
            return in.p += 1, Record::kPosition;
        if (p[1] == 't' && space_at(p + 2))
            return in.p += 2, Record::kTexture;
        if (p[1] == 'n' && space_at(p + 2))
            return in.p += 2, Record::kNormal;
    } else if (p[0] == 'f' && space_at(p + 1)) {
        return in.p += 1, Record::kFace;
    }
    char word[128];
    size_t length = read_word(in, word);
    if (length == 0)
        return Record::kEnd;
    if (length > 127)
        return Record::kOther; // too long for the word buffer: skipped whole
    if (std::strcmp(word, "v") == 0)
        return Record::kPosition;
    if (std::strcmp(word, "vt") == 0)
        return Record::kTexture;
    if (std::strcmp(word, "vn") == 0)
        return Record::kNormal;
    if (std::strcmp(word, "f") == 0)
        return Record::kFace;
    return Record::kOther;
}

// "%f %f ...": reads up to n floats, stopping at the first that does not convert; the others
// stay 0.
void read_floats(Input& in, float* v, int n)
{
    if (read_floats_fast(in, v, n))
        return;
    for (int k = 0; k < n; ++k)
        v[k] = 0.0f;
    for (int k = 0; k < n; ++k)
        if (!read_float(in, v[k]))
            return;
}

// "%d/%d/%d %d/%d/%d %d/%d/%d" and nothing more on the line: false when the face is rejected.
bool read_face(Input& in, uint32_t c[9])
{
    int fast = read_face_fast(in, c);
    if (fast >= 0)
        return fast == 1;
    for (int k = 0; k < 9; ++k) {
        if (k % 3 != 0 && !read_literal(in, '/'))
            return false;
        if (!read_index(in, c[k]))
            return false;
    }
    return !fourth_corner(in);
}

// A table of vertex data in blocks of 65536 entries that are filled once and never moved, so
// that every page of it is written once and growing it copies nothing.
template <typename T> struct Table {
    static const size_t kShift = 16, kBlock = size_t(1) << kShift;
    std::vector<std::unique_ptr<T[]>> blocks;
    size_t count = 0;

    void push_back(const T& value)
    {
        if ((count & (kBlock - 1)) == 0)
            blocks.emplace_back(new T[kBlock]);
        blocks.back()[count & (kBlock - 1)] = value;
        ++count;
    }
    size_t size() const { return count; }
    const T& operator[](size_t i) const { return blocks[i >> kShift][i & (kBlock - 1)]; }
};

// The corners' indices in file order, nine per face (p, t, n of each corner), in blocks that are
// filled once and never moved (twice as large each time, up to 2.25 MiB), with the smallest and
// largest index of each kind seen so far. The blocks are mapped from the system directly, so
// that each one given back after its expansion really leaves the process.
struct Corners {
    struct Block {
        uint32_t* data = nullptr;
        size_t faces = 0, capacity = 0;
    };
    std::vector<Block> blocks;
    size_t faces = 0;
    uint32_t lowest[3] = {UINT32_MAX, UINT32_MAX, UINT32_MAX}, highest[3] = {0, 0, 0};

    Corners() = default;
    Corners(const Corners&) = delete;
    Corners& operator=(const Corners&) = delete;
    ~Corners()
    {
        for (Block& b : blocks)
            release(b);
    }
    static size_t bytes(const Block& b) { return 9 * sizeof(uint32_t) * b.capacity; }
    static void release(Block& b)
    {
        if (b.data != nullptr)
            munmap(b.data, bytes(b));
        b.data = nullptr;
    }

    void add(const uint32_t c[9])
    {
        if (blocks.empty() || blocks.back().faces == blocks.back().capacity) {
            size_t capacity = size_t(1024) << std::min<size_t>(blocks.size(), 6);
            blocks.emplace_back();
            void* p = mmap(nullptr, 9 * sizeof(uint32_t) * capacity, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            blocks.back().data = static_cast<uint32_t*>(p);
            blocks.back().capacity = capacity;
        }
        Block& b = blocks.back();
        std::memcpy(&b.data[9 * b.faces++], c, 9 * sizeof(uint32_t));
        ++faces;
        for (int k = 0; k < 9; ++k) {
            lowest[k % 3] = std::min(lowest[k % 3], c[k]);
            highest[k % 3] = std::max(highest[k % 3], c[k]);
        }
    }
    // True when every index lies within 1..size of its table.
    bool in_range(int kind, size_t size) const
    {
        return faces == 0 || (lowest[kind] >= 1 && highest[kind] <= size);
    }
};

// The caller's lists from their length at the start of the call: faces whose corners all name
// entries already read are expanded into them at once, and unless the call succeeds, whatever
// was appended is taken off again (also when an allocation throws).
struct Output {
    std::vector<glm::vec4>& vertices;
    std::vector<glm::vec2>& uvs;
    std::vector<glm::vec3>& normals;
    size_t starts[3];
    bool done = false;

    Output(std::vector<glm::vec4>& v, std::vector<glm::vec2>& t, std::vector<glm::vec3>& n)
        : vertices(v), uvs(t), normals(n), starts{v.size(), t.size(), n.size()}
    {
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output()
    {
        if (done)
            return;
        vertices.resize(starts[0]);
        uvs.resize(starts[1]);
        normals.resize(starts[2]);
    }
    void reserve(size_t corners)
    {
        vertices.reserve(vertices.size() + corners);
        uvs.reserve(uvs.size() + corners);
        normals.reserve(normals.size() + corners);
    }
};

// How many faces are expanded before the lists are reserved from what they took of the file.
const size_t kSampleFaces = 4096;

// Room for as many more faces as the rest of the file holds at the bytes per face of the sample,
// and an eighth more; lists that still run past it grow the usual way.
void reserve_for_rest(Output& out, size_t sample_bytes, size_t left)
{
    size_t per_face = std::max<size_t>(1, sample_bytes / kSampleFaces);
    size_t faces = left / per_face;
    out.reserve(3 * (faces + faces / 8 + 1));
}

} // namespace

bool loadOBJBuffered(const char* path, size_t buffer_size, std::vector<glm::vec4>& out_vertices,
                     std::vector<glm::vec2>& out_uvs, std::vector<glm::vec3>& out_normals)
{
    printf("Loading OBJ file %s...\n", path);

    Table<glm::vec3> positions;
    Table<glm::vec2> uvs;
    Table<glm::vec3> normals;
    Corners corners;

    FILE* file = fopen(path, "r");
    if (file == nullptr) {
        printf("Impossible to open the file ! Are you in the right path ? See Tutorial 1 for details\n");
        getchar();
        return false;
    }
    setvbuf(file, nullptr, _IONBF, 0); // the reader has its own buffer
    Input in(file, buffer_size < 2 ? 2 : buffer_size);
    struct stat info;
    size_t file_size = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) ? size_t(info.st_size) : 0;
    Output out(out_vertices, out_uvs, out_normals);
    bool expanding = true;                 // until a face names an entry not read yet
    size_t expanded = 0, sample_start = 0; // faces expanded so far, file offset after the first

    // Records until the end of the file; components that do not convert stay 0.
    for (Record r; (r = next_record(in)) != Record::kEnd;) {
        switch (r) {
        case Record::kPosition: {
            glm::vec3 v(0.0f);
            read_floats(in, &v[0], 3);
            positions.push_back(v);
            break;
        }
        case Record::kTexture: {
            glm::vec2 uv(0.0f);
            read_floats(in, &uv[0], 2);
            uv[1] = -uv[1];
            uvs.push_back(uv);
            break;
        }
        case Record::kNormal: {
            glm::vec3 n(0.0f);
            read_floats(in, &n[0], 3);
            normals.push_back(n);
            break;
        }
        case Record::kFace: {
            uint32_t c[9];
            if (!read_face(in, c)) {
                printf("%s", kParserMessage);
                fclose(file);
                return false;
            }
            if (expanding && c[0] >= 1 && c[3] >= 1 && c[6] >= 1 && c[1] >= 1 && c[4] >= 1 && c[7] >= 1 &&
                c[2] >= 1 && c[5] >= 1 && c[8] >= 1 && std::max({c[0], c[3], c[6]}) <= positions.size() &&
                std::max({c[1], c[4], c[7]}) <= uvs.size() &&
                std::max({c[2], c[5], c[8]}) <= normals.size()) {
                // Room once, after a sample of faces, for the faces the rest of the file may hold.
                if (expanded == 0)
                    sample_start = in.offset();
                if (++expanded == kSampleFaces + 1 && file_size > in.offset())
                    reserve_for_rest(out, in.offset() - sample_start, file_size - in.offset());
                for (int k = 0; k < 9; k += 3) {
                    out_vertices.push_back(glm::vec4(positions[c[k] - 1], 1.0f));
                    out_uvs.push_back(uvs[c[k + 1] - 1]);
                    out_normals.push_back(normals[c[k + 2] - 1]);
                }
            } else {
                expanding = false; // this face and all after it wait for the end of the file
                corners.add(c);
            }
            break;
        }
        default:
            skip_line(in);
            break;
        }
    }

    // Every index must name an entry of its table before anything is handed out.
    if (!corners.in_range(0, positions.size()) || !corners.in_range(1, uvs.size()) ||
        !corners.in_range(2, normals.size())) {
        printf("%s", kParserMessage);
        fclose(file);
        return false;
    }

    // Expansion of the faces that waited: one entry per corner, in file order, into lists grown
    // once to their new length; each block of indices is let go as soon as it has been expanded.
    out.reserve(3 * corners.faces);
    for (Corners::Block& b : corners.blocks) {
        for (const uint32_t* c = b.data; c != b.data + 9 * b.faces; c += 3) {
            out_vertices.push_back(glm::vec4(positions[c[0] - 1], 1.0f));
            out_uvs.push_back(uvs[c[1] - 1]);
            out_normals.push_back(normals[c[2] - 1]);
        }
        Corners::release(b);
    }
    out.done = true;
    printf("Model loaded\n");
    printf("Vertices read: %d\n", int(out_vertices.size()));
    fclose(file);
    return true;
}

bool loadOBJ(const char* path, std::vector<glm::vec4>& out_vertices, std::vector<glm::vec2>& out_uvs,
             std::vector<glm::vec3>& out_normals)
{
    return loadOBJBuffered(path, kBufferSize, out_vertices, out_uvs, out_normals);
}
