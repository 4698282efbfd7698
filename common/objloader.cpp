// OBJ mesh reader: records scanned from a buffer by fscanf's rules, corners expanded at the end.
//
// A record takes the first of three paths that fits it (the figures are in bench/README.md):
// 1. Runs: the records right after a vertex record or a face that are of the same kind and in the
//    usual shape are read one after another without the record loop (read_float_run,
//    read_face_run; "What paid", the runs of records of one kind).
// 2. The usual shapes, a record whole from the buffer: floats_at for "v", "vt" and "vn";
//    face_wide_at for a face with single blanks, its nine indices from one mask of 64 bytes ("What
//    paid", a face's nine indices found together), else corner_at, a corner at a time.
// 3. The token rules of fscanf (obj_scan.h), a number at a time: whatever else a file holds.
// A float is read by the first of four tiers that settles it (obj_floats.h, then obj_scan.h):
// a. [-]d.ddd, one digit before the point and 1 to 7 after it: six places, as %f writes them, in a
//    branch of their own ("What paid", six places after the point), the others next ("The float
//    tiers", short fractions);
// b. up to 7 digits on each side of the point, by one exact float division or product, else by two
//    doubles (float_at, exact_float; "The float tiers", wider numbers);
// c. any other decimal number by fast_float (decimal_at);
// d. everything else (hexadecimal, nan, inf, a number cut by the buffer) by strtof on the
//    characters that glibc's %f takes (read_float).
// Of the page hints tried, only the expanded indices given back are kept ("The page hints in fresh
// processes").
#include "common/objloader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "common/console.h"
#include "common/obj_floats.h"
#include "common/obj_scan.h"
#include "common/objloader_buffered.h"
#include "common/pages.h"

namespace {

using namespace objscan;

const size_t kBufferSize = 256 * 1024;

const char* const kParserMessage =
    "File can't be read by our simple parser :-( Try exporting with other options\n";

// A table of vertex data in blocks of 65536 entries that are filled once and never moved, so
// that every page of it is written once and growing it copies nothing. The blocks come from the
// heap, which the next load of a program that loads several models finds at its working size.
template <typename T> struct Table {
    static const size_t kShift = 16, kBlock = size_t(1) << kShift;
    std::vector<std::unique_ptr<T[]>> blocks;
    size_t count = 0;

    // The next entry, zeroed, to be read into.
    T& next()
    {
        if ((count & (kBlock - 1)) == 0) {
            std::unique_ptr<T[]> block(new T[kBlock]); // owned before the list of blocks may grow
            blocks.push_back(std::move(block));
        }
        T& entry = blocks.back()[count & (kBlock - 1)];
        entry = T(0);
        ++count;
        return entry;
    }
    size_t size() const { return count; }
    const float* at(size_t i) const { return &blocks[i >> kShift][i & (kBlock - 1)][0]; }
};

// The corners' indices less one, in file order, nine per face (p, t, n of each corner), in blocks
// that are filled once and never moved (twice as large each time, then 2 MiB each), with the
// largest index of each kind seen so far. An index of 0 becomes the largest of all, so one bound
// check per kind also rejects it. The blocks are mapped from the system directly, so that each one
// given back after its expansion really leaves the process.
struct Corners {
    struct Block {
        uint32_t* data = nullptr;
        size_t faces = 0, mapped = 0;
        size_t capacity() const { return mapped / (9 * sizeof(uint32_t)); }
    };
    std::vector<Block> blocks;
    size_t faces = 0;
    uint32_t highest[3] = {0, 0, 0};

    Corners() = default;
    Corners(const Corners&) = delete;
    Corners& operator=(const Corners&) = delete;
    ~Corners()
    {
        for (Block& b : blocks)
            release(b);
    }
    static void release(Block& b)
    {
        if (b.data != nullptr)
            PagesUnmap(b.data, b.mapped);
        b.data = nullptr;
    }

    // Room for the next face's nine indices, which count once added.
    uint32_t* next()
    {
        if (blocks.empty() || blocks.back().faces == blocks.back().capacity())
            grow();
        Block& b = blocks.back();
        return &b.data[9 * b.faces];
    }
    // From 1024 faces, twice as many each time until a block would pass 2 MiB, then blocks of
    // 2 MiB, so that a small model maps little and a large one few blocks.
    [[gnu::noinline]] void grow()
    {
        const size_t kMostBytes = size_t(2) << 20;
        size_t bytes = 9 * sizeof(uint32_t) * (size_t(1024) << std::min<size_t>(blocks.size(), 6));
        bytes = std::min(bytes, kMostBytes);
        blocks.emplace_back();
        void* p = PagesMap(bytes);
        if (p == nullptr)
            throw std::bad_alloc();
        blocks.back().data = static_cast<uint32_t*>(p);
        blocks.back().mapped = bytes;
    }
    // The face just read into next(), with each index already less one.
    void add(const uint32_t c[9])
    {
        ++blocks.back().faces;
        ++faces;
        highest[0] = std::max(highest[0], std::max(c[0], std::max(c[3], c[6])));
        highest[1] = std::max(highest[1], std::max(c[1], std::max(c[4], c[7])));
        highest[2] = std::max(highest[2], std::max(c[2], std::max(c[5], c[8])));
    }
    // True when every index lies within 1..size of its table.
    bool in_range(int kind, size_t size) const { return faces == 0 || size_t(highest[kind]) < size; }
};

// Room for `more` entries after those a caller's list holds, made without touching the list: when
// it lacks the room, a fresh list of the new length takes a copy of it only once every allocation
// has succeeded, and then changes place with it; the old storage is let go at once.
template <typename T> struct Room {
    std::vector<T>& list;
    std::vector<T> fresh;

    Room(std::vector<T>& l, size_t more) : list(l)
    {
        if (l.capacity() - l.size() < more)
            fresh.reserve(l.size() + more);
    }
    // Nothing of this allocates: the room is there.
    std::vector<T>& take()
    {
        if (fresh.capacity() > 0) {
            fresh.assign(list.begin(), list.end());
            list.swap(fresh);
            fresh = std::vector<T>();
        }
        return list;
    }
};

// Faces expanded at a time: their entries (432 KiB) and indices stay in the second-level cache.
const size_t kChunkFaces = 4096;

// One kind of entry for a run of corners, made as a list's insert asks for each one, so that it is
// built straight in the list's own storage (an insert within the room a list has cannot fail).
template <typename T, int kind, typename Entry> struct Expanded {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = T;

    const uint32_t* corner; // the corner's three indices
    const Table<Entry>* table;

    T operator*() const
    {
        const float* e = table->at(corner[kind]);
        if constexpr (T::length() == 4)
            return T(e[0], e[1], e[2], 1.0f);
        else if constexpr (T::length() == 2)
            return T(e[0], e[1]);
        else
            return T(e[0], e[1], e[2]);
    }
    Expanded& operator++() { return corner += 3, *this; }
    Expanded& operator--() { return corner -= 3, *this; }
    Expanded& operator+=(difference_type n) { return corner += 3 * n, *this; }
    difference_type operator-(const Expanded& o) const { return (corner - o.corner) / 3; }
    bool operator==(const Expanded& o) const { return corner == o.corner; }
    bool operator!=(const Expanded& o) const { return corner != o.corner; }
};

// The entries of corners [from, to) appended to a list.
template <int kind, typename T, typename Entry>
void append(std::vector<T>& list, const uint32_t* from, const uint32_t* to, const Table<Entry>& table)
{
    using Entries = Expanded<T, kind, Entry>;
    list.insert(list.end(), Entries{from, &table}, Entries{to, &table});
}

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

// The usual record shapes, read whole from the buffer.

// The usual record of n floats in one go at q: blanks, then each number in the common shape, all
// inside the buffer. Returns the end of the last number, or nullptr (v may be written).
const char* floats_at(const char* q, float* v, int n)
{
    for (int k = 0; k < n; ++k) {
        while (space_at(q))
            ++q;
        if ((q = decimal_or_float_at(q, v[k])) == nullptr)
            return nullptr;
    }
    return q;
}

// One index of 1 to 7 plain digits at q, stored less one (0 becomes UINT32_MAX): the end of it,
// or nullptr.
const char* index_at(const char* q, uint32_t& out)
{
    uint64_t x = load8(q);
    int n = digit_run(x);
    if (unsigned(n - 1) >= 7)
        return nullptr;
    out = uint32_t(digits_value(x, n)) - 1; // below 10^7, so only 0 is out of range
    return q + n;
}

// One corner after blanks: three indices joined by single slashes. The end of it, or nullptr.
const char* corner_at(const char* q, uint32_t* c)
{
    while (space_at(q))
        ++q;
    if ((q = index_at(q, c[0])) == nullptr || *q != '/')
        return nullptr;
    if ((q = index_at(q + 1, c[1])) == nullptr || *q != '/')
        return nullptr;
    return index_at(q + 1, c[2]);
}

// The usual face with single blanks (" p/t/n p/t/n p/t/n") from the first 64 bytes at once: the
// nine indices are the first nine runs of digits, found together from one mask, so that no index
// waits for the one before it. Returns the byte after the third corner, or nullptr when the face
// is not of that shape (read_face_fast then decides).
const char* face_wide_at(const char* q, uint32_t c[9])
{
    if (q[0] != ' ')
        return nullptr;
    // Where each run of digits ends: with one byte between runs, the next starts right after.
    const uint64_t digits = digit_mask64(q), run_ends = ~digits & (digits << 1);
    uint64_t ends = run_ends;
    unsigned e[9];
    for (int k = 0; k < 9; ++k, ends &= ends - 1) {
        if (ends == 0)
            return nullptr;
        e[k] = unsigned(__builtin_ctzll(ends));
    }
    // Bytes 1 to e[8]: no byte that is neither a digit nor right after one (so one byte between
    // runs, and a digit first), no run of eight digits, slashes within corners and blanks between.
    uint64_t face = ((uint64_t(2) << e[8]) - 1) & ~uint64_t(1);
    uint64_t d2 = digits & (digits >> 1), d4 = d2 & (d2 >> 2), eight = d4 & (d4 >> 4);
    bool shape = ((~digits & ~(digits << 1)) & face) == 0 && (eight & face) == 0;
    // The slashes in bytes 1 to e[8] are the ends of the corners' first two indices; the blanks
    // between corners are the ends of their third.
    uint64_t thirds = (uint64_t(1) << e[2]) | (uint64_t(1) << e[5]) | (uint64_t(1) << e[8]);
    shape &= (byte_mask64(q, '/') & face) == (run_ends & face & ~thirds) && q[e[2]] == ' ' && q[e[5]] == ' ';
    if (!shape)
        return nullptr;
    // Each index's digits at the top of a word, then their values less one (below 10^7, so only
    // 0 is out of range).
    uint64_t top[9];
    top[0] = digits_at_top(load8(q + 1), int(e[0] - 1));
    for (int k = 1; k < 9; ++k)
        top[k] = digits_at_top(load8(q + e[k - 1] + 1), int(e[k] - e[k - 1] - 1));
    values_less_one4(top, c);
    values_less_one4(top + 4, c + 4);
    c[8] = uint32_t(top_digits_value(top[8])) - 1;
    return q + e[8];
}

// The usual face in one go: three corners of indices of up to 7 plain digits, all inside the
// buffer, and the rest of the line checked for a fourth corner. The indices are stored less one.
// Returns 1 for a good face, 0 for one with a fourth corner, and -1, with the input as it was,
// when the general rules must decide.
int read_face_fast(Input& in, uint32_t c[9])
{
    const char* q = in.end - in.p >= 64 ? face_wide_at(in.p, c) : nullptr;
    if (q == nullptr) {
        q = in.p;
        if ((q = corner_at(q, c)) == nullptr || (q = corner_at(q, c + 3)) == nullptr ||
            (q = corner_at(q, c + 6)) == nullptr)
            return -1;
    }
    while (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\v' || *q == '\f')
        ++q;
    if (q == in.end && !in.eof)
        return -1;
    in.p = const_cast<char*>(q);
    return is_digit((unsigned char)*q) || *q == '+' || *q == '-' ? 0 : 1;
}

// "%f %f ...": reads up to n floats, stopping at the first that does not convert; the others
// stay 0. The usual record in one go, any other number by number: each in a quick shape where it
// has one, else by the token rules.
void read_floats(Input& in, float* v, int n)
{
    if (const char* q = floats_at(in.p, v, n)) {
        in.p = const_cast<char*>(q);
        return;
    }
    for (int k = 0; k < n; ++k)
        v[k] = 0.0f;
    for (int k = 0; k < n; ++k) {
        skip_space(in);
        in.want(64);
        if (const char* q = float_at(in.p, v[k]))
            in.p = const_cast<char*>(q);
        else if (!read_float(in, v[k]))
            return;
    }
}

// "%d/%d/%d %d/%d/%d %d/%d/%d" and nothing more on the line, each index stored less one (0, which
// read_index makes of every value out of range, becoming UINT32_MAX): false when the face is
// rejected.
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
        c[k] -= 1;
    }
    return !fourth_corner(in);
}

// Runs of usual records of one kind. After one is read the general way, the records right after
// it that each start with one line end, the same keyword and a blank, lie whole in the buffer and
// have the usual shape are read here one after another, without the record loop between them. The
// first one that is not like that is left to the record loop, from the line end before it.

// Records of n floats after `keyword` ("v", "vt" or "vn"); flip turns the second float's sign.
template <int n, typename T> void read_float_run(Input& in, Table<T>& table, const char* keyword, bool flip)
{
    const size_t length = std::strlen(keyword);
    const char* p = in.p;
    while (in.end - p >= 256 && p[0] == '\n' && std::memcmp(p + 1, keyword, length) == 0 &&
           space_at(p + 1 + length)) {
        float v[n];
        const char* q = floats_at(p + 1 + length, v, n);
        if (q == nullptr)
            break;
        T& entry = table.next();
        for (int k = 0; k < n; ++k)
            entry[k] = v[k];
        if (flip)
            entry[1] = -entry[1];
        p = q;
    }
    in.p = const_cast<char*>(p);
}

// Faces of three corners, each ended by the line end.
void read_face_run(Input& in, Corners& corners)
{
    const char* p = in.p;
    while (in.end - p >= 66 && p[0] == '\n' && p[1] == 'f' && p[2] == ' ') {
        uint32_t* c = corners.next();
        const char* q = face_wide_at(p + 2, c);
        if (q == nullptr || *q != '\n')
            break;
        corners.add(c);
        p = q;
    }
    in.p = const_cast<char*>(p);
}

// Reads the records of an open file and, once every index is known to be in range, appends the
// corners to the caller's lists. Throws std::bad_alloc before it touches them, or not at all.
bool read_model(FILE* file, size_t buffer_size, std::vector<glm::vec4>& out_vertices,
                std::vector<glm::vec2>& out_uvs, std::vector<glm::vec3>& out_normals)
{
    Table<glm::vec3> positions;
    Table<glm::vec2> uvs;
    Table<glm::vec3> normals;
    Corners corners;
    Input in(file, buffer_size < 2 ? 2 : buffer_size);

    // Records until the end of the file, each read straight into its table; components that do
    // not convert stay 0.
    for (Record r; (r = next_record(in)) != Record::kEnd;) {
        switch (r) {
        case Record::kPosition:
            read_floats(in, &positions.next()[0], 3);
            read_float_run<3>(in, positions, "v", false);
            break;
        case Record::kTexture: {
            glm::vec2& uv = uvs.next();
            read_floats(in, &uv[0], 2);
            uv[1] = -uv[1];
            read_float_run<2>(in, uvs, "vt", true);
            break;
        }
        case Record::kNormal:
            read_floats(in, &normals.next()[0], 3);
            read_float_run<3>(in, normals, "vn", false);
            break;
        case Record::kFace: {
            uint32_t* c = corners.next();
            if (!read_face(in, c)) {
                printf("%s", kParserMessage);
                return false;
            }
            corners.add(c);
            read_face_run(in, corners);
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
        return false;
    }

    // Expansion: one entry per corner, in file order, into lists that have exactly the room for
    // them, a chunk of faces at a time; the pages of indices are let go as soon as they have been
    // expanded, so that the lists grow while the indices shrink.
    size_t count = 3 * corners.faces;
    Room<glm::vec4> vertex_room(out_vertices, count);
    Room<glm::vec2> uv_room(out_uvs, count);
    Room<glm::vec3> normal_room(out_normals, count);
    std::vector<glm::vec4>& vertices = vertex_room.take();
    std::vector<glm::vec2>& uv_list = uv_room.take();
    std::vector<glm::vec3>& normal_list = normal_room.take();
    for (Corners::Block& b : corners.blocks) {
        for (size_t done = 0; done < b.faces; done += kChunkFaces) {
            size_t chunk = 3 * std::min(kChunkFaces, b.faces - done);
            const uint32_t* c = b.data + 3 * 3 * done;
            append<0>(vertices, c, c + 3 * chunk, positions);
            append<1>(uv_list, c, c + 3 * chunk, uvs);
            append<2>(normal_list, c, c + 3 * chunk, normals);
            PagesDiscard(b.data, sizeof(uint32_t) * size_t(c + 3 * chunk - b.data));
        }
        Corners::release(b);
    }
    printf("Model loaded\n");
    printf("Vertices read: %d\n", int(vertices.size()));
    return true;
}

} // namespace

bool loadOBJBuffered(const char* path, size_t buffer_size, std::vector<glm::vec4>& out_vertices,
                     std::vector<glm::vec2>& out_uvs, std::vector<glm::vec3>& out_normals)
{
    printf("Loading OBJ file %s...\n", path);

    FILE* file = fopen(path, "rb"); // the bytes as they are, on every system
    if (file == nullptr) {
        PromptAndWait(
            ("Loading OBJ file " + std::string(path) + "...").c_str(),
            "Impossible to open the file ! Are you in the right path ? See Tutorial 1 for details\n");
        return false;
    }
    setvbuf(file, nullptr, _IONBF, 0); // the reader has its own buffer

    // Running out of memory is one more reason to reject the file; the lists stay as they were.
    bool ok = false;
    try {
        ok = read_model(file, buffer_size, out_vertices, out_uvs, out_normals);
    } catch (const std::bad_alloc&) {
        printf("Not enough memory to read the file\n");
    }
    fclose(file);
    return ok;
}

bool loadOBJ(const char* path, std::vector<glm::vec4>& out_vertices, std::vector<glm::vec2>& out_uvs,
             std::vector<glm::vec3>& out_normals)
{
    return loadOBJBuffered(path, kBufferSize, out_vertices, out_uvs, out_normals);
}
