// OBJ mesh reader: records scanned from a buffer by fscanf's rules, corners expanded as faces come.
//
// A record takes the first of three paths that fits it (the figures are in bench/README.md):
// 1. Runs: the records right after one read the general way that are in a usual shape, of any of
//    the four kinds, are read one after another without the record loop, each kind in a loop of
//    its own (read_run; "What paid", the runs of records).
// 2. The usual shapes, a record whole from the buffer (obj_records.h). A vertex record ("v", "vt",
//    "vn") whose numbers have the places after the point that its first one has, with one digit
//    before the point (short_line_at, the numbers checked and merged two to a vector) or up to eight
//    digits in all (places_line_with): its numbers merged and divided four at a time ("Whole lines
//    at a time"); another line of up to 64 bytes by its masks (vertex_line_at); else floats_at, a
//    number at a time. A face whose digits stand where those of the face before stood:
//    face_line_at; else face_wide_at, its nine indices from one mask of 64 bytes ("What paid", a
//    face's nine indices found together); else corner_at, a corner at a time.
// 3. The token rules of fscanf (obj_scan.h), a number at a time: whatever else a file holds.
// A float is read by the first of four tiers that settles it (obj_floats.h, then obj_scan.h):
// a. [-]d.ddd, one digit before the point, by one float division: whole lines of 1 to 6 places
//    (short_line_at), else six places, as %f writes them, in a branch of their own, then
//    1 to 7 (tier_a_float_at; "What paid", six places after the point; "The float tiers");
// b. up to 7 digits on each side of the point, by one exact float division or product, else by two
//    doubles; on whole lines up to 8 digits in all, above 2^24 by one double division
//    (places_line_with, line_number_at; tier_b_float_at, exact_float; "The float tiers");
// c. any other decimal number by fast_float (tier_c_float_at);
// d. everything else (hexadecimal, nan, inf, a number cut by the buffer) by strtof on the
//    characters that glibc's %f takes (tier_d_read_float).
// The faces are counted ahead when the first one comes, the lists sized once for them, and each
// chunk of faces expanded straight into them while its indices name entries already read; from the
// first face that does not, the faces are gathered and expanded at the end ("Corners straight into
// the lists"). No page hint paid but giving back the gathered indices once expanded ("The page
// hints in fresh processes").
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
#include "common/obj_records.h"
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
    T* cursor = nullptr; // the next entry's place in the last block
    T* block_end = nullptr;

    // The next entry's place, every component of which the caller writes; it counts once added.
    T& slot()
    {
        if (cursor == block_end)
            grow();
        return *cursor;
    }
    [[gnu::noinline]] void grow()
    {
        std::unique_ptr<T[]> block(new T[kBlock]); // owned before the list of blocks may grow
        blocks.push_back(std::move(block));
        cursor = blocks.back().get();
        block_end = cursor + kBlock;
    }
    void add() { ++cursor; }
    size_t size() const
    {
        return blocks.empty() ? 0 : ((blocks.size() - 1) << kShift) + size_t(cursor - blocks.back().get());
    }
    const float* at(size_t i) const { return &blocks[i >> kShift][i & (kBlock - 1)][0]; }
};

// A table's next places for a run of records, kept out of the table meanwhile so that they stay in
// registers; handed back when the run ends.
template <typename T> struct Slots {
    Table<T>& table;
    T* cursor;
    T* block_end;

    explicit Slots(Table<T>& t) : table(t), cursor(t.cursor), block_end(t.block_end) {}
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    ~Slots() { table.cursor = cursor; }

    [[gnu::always_inline]] T& slot()
    {
        if (cursor == block_end) {
            const Room room = grow(table, cursor);
            cursor = room.cursor;
            block_end = room.end;
        }
        return *cursor;
    }
    void add() { ++cursor; }

    // A new block for the table, from a call that is handed the places rather than this, so that
    // they need not leave the registers.
    struct Room {
        T* cursor;
        T* end;
    };
    [[gnu::noinline]] static Room grow(Table<T>& t, T* cursor)
    {
        t.cursor = cursor;
        t.grow();
        return {t.cursor, t.block_end};
    }
};

struct Tables {
    Table<glm::vec3> positions;
    Table<glm::vec2> uvs;
    Table<glm::vec3> normals;
};

// The largest of a face's indices less one of each kind, over the face's nine indices; an index of
// 0 is the largest of all, so one bound check per kind also rejects it.
void raise_highest(uint32_t highest[3], const uint32_t c[9])
{
    highest[0] = std::max(highest[0], std::max(c[0], std::max(c[3], c[6])));
    highest[1] = std::max(highest[1], std::max(c[1], std::max(c[4], c[7])));
    highest[2] = std::max(highest[2], std::max(c[2], std::max(c[5], c[8])));
}

// True when the highest indices less one lie within the tables' sizes.
bool named_by_tables(const uint32_t highest[3], const Tables& t)
{
    return size_t(highest[0]) < t.positions.size() && size_t(highest[1]) < t.uvs.size() &&
           size_t(highest[2]) < t.normals.size();
}

// The tables' sizes as bounds of a face's nine indices less one (p, t, n of each corner).
void face_bounds(const Tables& t, uint32_t bound[9])
{
    const size_t sizes[3] = {t.positions.size(), t.uvs.size(), t.normals.size()};
    for (int k = 0; k < 9; ++k)
        bound[k] = uint32_t(std::min<size_t>(sizes[k % 3], UINT32_MAX));
}

// The corners' indices less one, in file order, nine per face (p, t, n of each corner), of the faces
// that could not be expanded as they came, in blocks that are filled once and never moved (twice as
// large each time, then 2 MiB each). The blocks are mapped from the system directly, so that each
// one given back after its expansion really leaves the process.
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
        raise_highest(highest, c);
    }
};

// One of the caller's lists, appended to only once the load has succeeded. While the list has the
// room, entries go straight into it and are taken off again if the load fails; when it lacks the
// room, into a fresh list that starts with a copy of it and takes its place once every entry is in.
// The storage let go is let go at once.
template <typename T> struct Output {
    std::vector<T>& caller;
    std::vector<T> fresh;
    size_t before;
    bool in_fresh = false, done = false;

    explicit Output(std::vector<T>& l) : caller(l), before(l.size()) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output()
    {
        if (!done && !in_fresh)
            caller.erase(caller.begin() + std::ptrdiff_t(before), caller.end());
    }

    std::vector<T>& list() { return in_fresh ? fresh : caller; }
    // Room for `more` entries after those appended so far, made without touching the caller's
    // entries: an allocation that fails leaves everything as it was.
    void make_room(size_t more)
    {
        std::vector<T>& l = list();
        if (l.capacity() - l.size() >= more)
            return;
        if (more > l.max_size() - l.size())
            throw std::bad_alloc(); // more than any list can hold is more than memory holds
        std::vector<T> larger;
        larger.reserve(l.size() + more);
        larger.assign(l.begin(), l.end());
        if (!in_fresh)
            caller.erase(caller.begin() + std::ptrdiff_t(before), caller.end());
        fresh.swap(larger);
        in_fresh = true;
    }
    // The entries handed over, in a list whose capacity is its length when it is a fresh one.
    void commit()
    {
        if (in_fresh) {
            fresh.shrink_to_fit();
            caller.swap(fresh);
            fresh = std::vector<T>();
        }
        done = true;
    }
};

struct Outputs {
    Output<glm::vec4> positions;
    Output<glm::vec2> uvs;
    Output<glm::vec3> normals;

    Outputs(std::vector<glm::vec4>& v, std::vector<glm::vec2>& t, std::vector<glm::vec3>& n)
        : positions(v), uvs(t), normals(n)
    {
    }
    void make_room(size_t corners)
    {
        positions.make_room(corners);
        uvs.make_room(corners);
        normals.make_room(corners);
    }
};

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

// The faces [from, to) of nine indices each appended to the three lists, which have the room.
void expand(Outputs& out, const Tables& t, const uint32_t* from, const uint32_t* to)
{
    append<0>(out.positions.list(), from, to, t.positions);
    append<1>(out.uvs.list(), from, to, t.uvs);
    append<2>(out.normals.list(), from, to, t.normals);
}

// Faces expanded at a time: their entries (432 KiB) and indices stay in the second-level cache.
const size_t kChunkFaces = 4096;

// The corners of that many faces, which no list of the system can hold when they do not fit its size.
size_t corners_of(size_t faces)
{
    if (faces > SIZE_MAX / 3)
        throw std::bad_alloc();
    return 3 * faces;
}

// Lines that begin with "f" and a blank, counted over a text that comes in parts.
struct FaceLines {
    size_t count = 0;
    char last[2] = {0, 0}; // the two bytes before the next part

    static bool face_after(const char* line_end)
    {
        return line_end[1] == 'f' && (line_end[2] == ' ' || line_end[2] == '\t');
    }
    // The lines of the next n bytes at t that begin with "f" and a blank.
    void add(const char* t, size_t n)
    {
        // The two line ends that may stand just before the part.
        const char edge[4] = {last[0], last[1], n > 0 ? t[0] : '\0', n > 1 ? t[1] : '\0'};
        count += (edge[0] == '\n' && n > 0 && face_after(edge)) +
                 (edge[1] == '\n' && n > 1 && face_after(edge + 1));
        // Within the part, 64 bytes at a time from the mask of their line ends, then the rest.
        size_t i = 0;
        for (; i + 66 <= n; i += 64)
            for (uint64_t ends = byte_mask64(t + i, '\n'); ends != 0; ends &= ends - 1)
                count += face_after(t + i + unsigned(__builtin_ctzll(ends)));
        for (; i + 2 < n; ++i)
            count += t[i] == '\n' && face_after(t + i);
        if (n >= 2) {
            last[0] = t[n - 2];
            last[1] = t[n - 1];
        } else if (n == 1) {
            last[0] = last[1];
            last[1] = t[0];
        }
    }
};

// Where the faces go. The first one has the faces of the rest of the file counted and room made for
// them in the lists. A chunk of faces is expanded straight into the lists while each index of the
// chunk names an entry already read and the room lasts; from the first face that does not fit, the
// faces are gathered (Corners) and expanded at the end.
struct Faces {
    Tables& tables;
    Outputs& out;
    std::unique_ptr<uint32_t[]> chunk; // kChunkFaces faces of nine indices
    size_t in_chunk = 0, room = 0;     // faces in the chunk; faces the room holds beyond those expanded
    uint32_t bound[9];                 // the tables' sizes when the faces being read began
    bool chunk_named = true;           // every index of the chunk below its bound when it was read
    Corners gathered;
    bool counted = false, gathering = false;

    Faces(Tables& t, Outputs& o) : tables(t), out(o) { face_bounds(t, bound); }

    // The bounds of the faces that come next, which the vertex records read before them have moved.
    void update_bounds() { face_bounds(tables, bound); }

    // Counts the faces from the one being read to the end of the file and makes room for them: the
    // file is read ahead through the chunk's storage and then found again where it was. A file that
    // cannot be found again (a pipe) has its faces gathered.
    void count(Input& in)
    {
        counted = true;
        chunk.reset(new uint32_t[9 * kChunkFaces]);
        FaceLines lines;
        lines.add(in.p, size_t(in.end - in.p));
        fpos_t at;
        if (!in.eof && fgetpos(in.file, &at) != 0) {
            gathering = true;
            return;
        }
        if (!in.eof) {
            char* ahead = reinterpret_cast<char*>(chunk.get());
            const size_t size = 9 * kChunkFaces * sizeof(uint32_t);
            while (size_t n = fread(ahead, 1, size, in.file))
                lines.add(ahead, n);
            // A file that cannot be found again ends here, as at a read error.
            if (fsetpos(in.file, &at) != 0)
                in.eof = true;
        }
        room = 1 + lines.count;
        out.make_room(corners_of(room));
    }

    // Room for the next face's nine indices, which count once added.
    uint32_t* next()
    {
        if (gathering)
            return gathered.next();
        if (in_chunk == kChunkFaces)
            flush();
        return gathering ? gathered.next() : &chunk[9 * in_chunk];
    }
    void add(const uint32_t c[9])
    {
        if (gathering) {
            gathered.add(c);
        } else {
            ++in_chunk;
            chunk_named &= below9(c, bound);
        }
    }

    // The chunk's faces expanded up to the first one that the room or the tables cannot take yet;
    // that one and the rest gathered.
    void flush()
    {
        size_t direct = std::min(in_chunk, room);
        if (!chunk_named) {
            update_bounds();
            for (size_t f = 0; f < direct; ++f)
                if (!below9(&chunk[9 * f], bound)) {
                    direct = f;
                    break;
                }
        }
        expand(out, tables, &chunk[0], &chunk[9 * direct]);
        room -= direct;
        for (size_t f = direct; f < in_chunk; ++f) {
            uint32_t* c = gathered.next();
            std::memcpy(c, &chunk[9 * f], 9 * sizeof(uint32_t));
            gathered.add(c);
        }
        gathering = gathering || direct < in_chunk;
        in_chunk = 0;
        chunk_named = true;
    }

    // The last chunk expanded, then the gathered faces, once every index of theirs is known to be in
    // range, a chunk at a time into lists that have the room for them; their pages let go as soon as
    // they have been expanded, so that the lists grow while the indices shrink. False when an index
    // is out of range.
    bool finish()
    {
        if (in_chunk > 0)
            flush();
        if (gathered.faces == 0)
            return true;
        if (!named_by_tables(gathered.highest, tables))
            return false;
        chunk.reset();
        out.make_room(corners_of(gathered.faces));
        for (Corners::Block& b : gathered.blocks) {
            for (size_t done = 0; done < b.faces; done += kChunkFaces) {
                const uint32_t* c = b.data + 9 * done;
                const uint32_t* end = c + 9 * std::min(kChunkFaces, b.faces - done);
                expand(out, tables, c, end);
                PagesDiscard(b.data, sizeof(uint32_t) * size_t(end - b.data));
            }
            Corners::release(b);
        }
        return true;
    }
};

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
        if (const char* q = tier_b_float_at(in.p, v[k]))
            in.p = const_cast<char*>(q);
        else if (!tier_d_read_float(in, v[k]))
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

// A record's keyword and the blank after it, as the first bytes of a word (the line end before it
// first): "\nv ", "\nvt ", "\nvn " and "\nf ".
constexpr uint32_t head(char a, char b, char c, char d = 0)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

// The bytes of a word that a record's start of `length` bytes (3 or 4) fills.
constexpr uint32_t head_mask(unsigned length)
{
    return length == 3 ? 0xFFFFFFu : 0xFFFFFFFFu;
}

// A kind of vertex record: the line end, keyword and blank that start one (length bytes, compared as
// a word under mask), its n numbers, and the numbers turned over (flips, one bit each).
template <uint32_t head_, unsigned length_, int n_, unsigned flips_> struct VertexKind {
    static constexpr uint32_t head = head_, mask = head_mask(length_);
    static constexpr unsigned length = length_;
    static constexpr int n = n_;
    static constexpr unsigned flips = flips_;
};
using PositionRecord = VertexKind<head('\n', 'v', ' '), 3, 3, 0>;
using TextureRecord = VertexKind<head('\n', 'v', 't', ' '), 4, 2, 2>; // v turned over
using NormalRecord = VertexKind<head('\n', 'v', 'n', ' '), 4, 3, 0>;
// A face's start: the line end, "f" and a blank.
constexpr uint32_t kFaceHead = head('\n', 'f', ' ');

// A run of vertex records of one kind from the line end p before the first: each ends before
// `limit` and has the kind's numbers of `places` digits after the point, one digit before it each
// when short (short_line_at), else up to eight digits in all (places_line_with). Returns the line end
// after the last record read.
template <typename Kind, unsigned places, bool short_whole, typename T>
const char* places_run(const char* p, const char* limit, Table<T>& table)
{
    Slots<T> slots(table);
    while (p < limit && (load4(p) & Kind::mask) == Kind::head) {
        float* v = &slots.slot()[0];
        const char* q = p + Kind::length - 1; // the blank after the keyword
        const char* end = short_whole ? short_line_at<Kind::n, places>(q, Kind::flips, v)
                                      : places_line_with<Kind::n, places>(q, Kind::flips, v);
        if (end == nullptr)
            break;
        slots.add();
        p = end;
    }
    return p;
}

// places_run for numbers of `places` digits after the point (1 to 6): p when there are other.
template <typename Kind, bool short_whole, typename T>
const char* places_run_for(unsigned places, const char* p, const char* limit, Table<T>& table)
{
    switch (places) {
    case 6: // as %f writes them
        return places_run<Kind, 6, short_whole>(p, limit, table);
    case 4:
        return places_run<Kind, 4, short_whole>(p, limit, table);
    case 5:
        return places_run<Kind, 5, short_whole>(p, limit, table);
    case 3:
        return places_run<Kind, 3, short_whole>(p, limit, table);
    case 2:
        return places_run<Kind, 2, short_whole>(p, limit, table);
    case 1:
        return places_run<Kind, 1, short_whole>(p, limit, table);
    default:
        return p;
    }
}

// A run of vertex records of one kind, as places_run reads them: each stretch of records whose
// numbers have as many digits after the point as the first one's, in a loop of its own, short ones
// (one digit before the point) by the cheaper loop; a record in another usual shape read by its
// masks, or a number at a time. Returns the line end after the last record read, or its last
// number's end when that record's line goes on otherwise.
template <typename Kind, typename T>
[[gnu::noinline]] const char* vertex_run(const char* p, const char* limit, Table<T>& table)
{
    while (p < limit && (load4(p) & Kind::mask) == Kind::head) {
        const char* q = p + Kind::length - 1; // the blank after the keyword
        const char* first = q + 1 + (q[1] == '-');
        const unsigned whole = unsigned(digit_run(load8(first)));
        const unsigned places = first[whole] == '.' ? unsigned(digit_run(load8(first + whole + 1))) : 0;
        const char* after = p;
        if (whole == 1)
            after = places_run_for<Kind, true>(places, p, limit, table);
        if (after == p)
            after = places_run_for<Kind, false>(places, p, limit, table);
        if (after != p) {
            p = after;
            continue;
        }
        // The record in another usual shape.
        float* v = &table.slot()[0];
        const char* end = vertex_line_at<Kind::n>(q, v);
        if (end == nullptr && (end = floats_at(q, v, Kind::n)) == nullptr)
            break;
        for (int k = 0; k < Kind::n; ++k)
            if (Kind::flips >> k & 1)
                v[k] = -v[k];
        table.add();
        p = end;
    }
    return p;
}

// A run of faces from the line end p before the first, each "f " and three corners of single slashes
// and blanks ended by the line end, before `limit`. Returns the line end after the last face read.
// While the faces go into the chunk, its next place and whether every index so far is below its
// bound are kept in registers, a chunk at a time. Out of line: inlined into the record loop it took
// 1% more instructions (8% on faces alone).
[[gnu::noinline]] const char* face_run(const char* p, const char* limit, Faces& faces, FaceLayout& layout)
{
    faces.update_bounds();
    uint32_t bound[9];
    std::memcpy(bound, faces.bound, sizeof bound);
    while (!faces.gathering) {
        uint32_t* const chunk = faces.chunk.get();
        uint32_t* c = chunk + 9 * faces.in_chunk;
        uint32_t* const chunk_end = chunk + 9 * kChunkFaces;
        bool named = true;
        const char* end = p;
        while (c < chunk_end && p < limit && (load4(p) & head_mask(3)) == kFaceHead &&
               (end = face_line_at(p + 2, c, layout)) != nullptr) {
            named &= below9(c, bound);
            c += 9;
            p = end;
        }
        faces.in_chunk = size_t(c - chunk) / 9;
        faces.chunk_named &= named;
        if (c < chunk_end)
            return p;
        faces.flush(); // a full chunk, expanded before the faces go on
    }
    while (p < limit && (load4(p) & head_mask(3)) == kFaceHead) {
        uint32_t* c = faces.next();
        const char* end = face_line_at(p + 2, c, layout);
        if (end == nullptr)
            break;
        faces.add(c);
        p = end;
    }
    return p;
}

// Runs of usual records. After a record is read the general way, the records right after it that
// each start with one line end ("\n" or "\r\n"), a keyword and a blank, lie whole in the buffer and
// have a usual shape are read here one after another, those of one kind in a loop of their own,
// without the record loop between them. The first one that is not like that is left to the record
// loop, from the line end before it.
void read_run(Input& in, Tables& t, Faces& faces, FaceLayout& layout)
{
    const char* p = in.p;
    const char* limit = in.end - std::min<std::ptrdiff_t>(256, in.end - in.buf);
    while (p < limit) {
        p += p[0] == '\r' && p[1] == '\n';
        const uint32_t h = load4(p), head3 = h & head_mask(3);
        const char* q;
        if (head3 == kFaceHead && faces.counted) // the first face: the record loop counts them
            q = face_run(p, limit, faces, layout);
        else if (head3 == PositionRecord::head)
            q = vertex_run<PositionRecord>(p, limit, t.positions);
        else if (h == TextureRecord::head)
            q = vertex_run<TextureRecord>(p, limit, t.uvs);
        else if (h == NormalRecord::head)
            q = vertex_run<NormalRecord>(p, limit, t.normals);
        else
            break;
        if (q == p)
            break;
        p = q;
    }
    in.p = const_cast<char*>(p);
}

// Reads the records of an open file through a buffer of its own, each straight into its table
// (components that do not convert stay 0) and each face into `faces`: false at a face that is
// rejected.
bool read_records(FILE* file, size_t buffer_size, Tables& tables, Faces& faces)
{
    FaceLayout layout;
    Input in(file, buffer_size < 2 ? 2 : buffer_size);
    for (Record r; (r = next_record(in)) != Record::kEnd;) {
        switch (r) {
        case Record::kPosition: {
            glm::vec3& v = tables.positions.slot();
            read_floats(in, &v[0], 3);
            tables.positions.add();
            break;
        }
        case Record::kTexture: {
            glm::vec2& uv = tables.uvs.slot();
            read_floats(in, &uv[0], 2);
            uv[1] = -uv[1];
            tables.uvs.add();
            break;
        }
        case Record::kNormal: {
            glm::vec3& n = tables.normals.slot();
            read_floats(in, &n[0], 3);
            tables.normals.add();
            break;
        }
        case Record::kFace: {
            if (!faces.counted)
                faces.count(in);
            faces.update_bounds();
            uint32_t* c = faces.next();
            if (!read_face(in, c))
                return false;
            faces.add(c);
            break;
        }
        default:
            skip_line(in);
            continue;
        }
        read_run(in, tables, faces, layout);
    }
    return true;
}

// Reads the records of an open file, expanding the faces into the caller's lists as they come
// (Faces), and hands the lists over once the whole file has been read and every index is known to
// be in range; the buffer is let go before the last faces are expanded. Throws std::bad_alloc, or
// returns false, with the lists as they were.
bool read_model(FILE* file, size_t buffer_size, std::vector<glm::vec4>& out_vertices,
                std::vector<glm::vec2>& out_uvs, std::vector<glm::vec3>& out_normals)
{
    Tables tables;
    Outputs out(out_vertices, out_uvs, out_normals);
    Faces faces(tables, out);

    // Every index must name an entry of its table before anything is handed out.
    if (!read_records(file, buffer_size, tables, faces) || !faces.finish()) {
        printf("%s", kParserMessage);
        return false;
    }
    out.positions.commit();
    out.uvs.commit();
    out.normals.commit();
    printf("Model loaded\n");
    printf("Vertices read: %d\n", int(out_vertices.size()));
    return true;
}

} // namespace

bool loadOBJBuffered(const char* path, size_t buffer_size, std::vector<glm::vec4>& out_vertices,
                     std::vector<glm::vec2>& out_uvs, std::vector<glm::vec3>& out_normals)
{
    const std::string loading = "Loading OBJ file " + std::string(path) + "...";
    printf("%s\n", loading.c_str());

    FILE* file = fopen(path, "rb"); // the bytes as they are, on every system
    if (file == nullptr) {
        // The box, where there is no terminal, names the file as the line before did.
        PromptAndWait(
            loading.c_str(),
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
