// Model reader: records, odd inputs, rejections, messages, appending, missing files, shipped models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <tuple>

#include "common/obj_digits.h"
#include "common/obj_floats.h"
#include "common/objloader.h"
#include "tests/support/obj_capture.h"

namespace {

const char* const kParser = "File can't be read by our simple parser :-( Try exporting with other options\n";

std::string loaded_message(const std::string& path, size_t total)
{
    return "Loading OBJ file " + path + "...\nModel loaded\nVertices read: " + std::to_string(total) + "\n";
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Three corners that all name the same texture coordinate (0.25, 0.75) and normal (0, 2, 0).
const char* const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.75\nvn 0 2 0\nf 1/1/1 2/1/1 3/1/1\n";
const std::vector<glm::vec4> kTrianglePositions = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};

// One case: the file's text, whether it is accepted and, if so, the positions it yields. The
// texture coordinates and normals of accepted cases are always (0.25, -0.75) and (0, 2, 0).
struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::vector<glm::vec4> positions;
};

std::vector<Case> cases()
{
    const std::string tri = kTriangle;
    const std::string tail = "vt 0.25 0.75\nvn 0 2 0\n";
    return {
        {"empty file", "", true, {}},
        {"vertex data and comments only", "# mesh\nv 1 2 3\nvt 0 0\nvn 0 0 1\n", true, {}},
        {"one triangle", tri, true, kTrianglePositions},
        {"other records and words are skipped",
         "#c\n# c\no obj\ng grp\ns 1\nmtllib a.mtl\nusemtl m\nV 9 9 9\nVT 1 1\nf1/1/1 1/1/1 1/1/1\nvp 1 2\n" +
             tri,
         true, kTrianglePositions},
        {"tabs, blank lines, CR LF and records over several lines",
         "v\t0 0  0\r\n\r\nv 1\n0\n0\r\nv 0 1 0\nvt 0.25\n0.75\nvn 0 2 0\r\nf 1/1/1\n2/1/1   3/1/1\r\n", true,
         kTrianglePositions},
        {"whitespace after a slash", "v 0 0 0\nv 1 0 0\nv 0 1 0\n" + tail + "f 1/\n1/ 1 2/1/\t1 3/1/1\n",
         true, kTrianglePositions},
        {"whitespace before a slash",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\n" + tail + "f 1 /1/1 2/1/1 3/1/1\n",
         false,
         {}},
        {"quad", tri + "v 1 1 0\nf 1/1/1 2/1/1 3/1/1 4/1/1\n", false, {}},
        {"fourth corner with a sign after tab and CR", tri + "f 1/1/1 2/1/1 3/1/1\t\r+4/1/1\n", false, {}},
        {"fourth corner -1", tri + "f 1/1/1 2/1/1 3/1/1 -1/1/1\n", false, {}},
        {"comment after the third corner",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\n" + tail + "f 1/1/1 2/1/1 3/1/1 # note\n", true, kTrianglePositions},
        {"corner on the next line is a word of its own", tri + "4/1/1 5/1/1\n", true, kTrianglePositions},
        {"positions only", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", false, {}},
        {"position/texture", "v 0 0 0\nv 1 0 0\nv 0 1 0\n" + tail + "f 1/1 2/1 3/1\n", false, {}},
        {"position//normal", "v 0 0 0\nv 1 0 0\nv 0 1 0\n" + tail + "f 1//1 2//1 3//1\n", false, {}},
        {"w of a position and third value of a texture coordinate are dropped",
         "v 0 0 0 7\nv 1 0 0\nv 0 1 0\nvt 0.25 0.75 0.5\nvn 0 2 0\nf 1/1/1 2/1/1 3/1/1\n", true,
         kTrianglePositions},
        {"short record ends at the next keyword",
         "v 1 2\n" + tail + "f 1/1/1 1/1/1 1/1/1\n",
         true,
         {{1, 2, 0, 1}, {1, 2, 0, 1}, {1, 2, 0, 1}}},
        {"a forward reference between faces keeps file order",
         tri + "f 3/1/1 4/1/1 1/1/1\nf 2/1/1 3/1/1 1/1/1\nv 7 8 9\n",
         true,
         {{0, 0, 0, 1},
          {1, 0, 0, 1},
          {0, 1, 0, 1},
          {0, 1, 0, 1},
          {7, 8, 9, 1},
          {0, 0, 0, 1},
          {1, 0, 0, 1},
          {0, 1, 0, 1},
          {0, 0, 0, 1}}},
        {"forward references and a short record at the end",
         tail + "f 1/1/1 1/1/1 1/1/1\nv 5",
         true,
         {{5, 0, 0, 1}, {5, 0, 0, 1}, {5, 0, 0, 1}}},
        {"line over 999 characters is skipped only in part",
         "#" + std::string(999, ' ') + "v 4 5 6\n" + tail + "f 1/1/1 1/1/1 1/1/1\n",
         true,
         {{4, 5, 6, 1}, {4, 5, 6, 1}, {4, 5, 6, 1}}},
        {"line of 999 characters is skipped whole",
         "#" + std::string(998, ' ') + "v 4 5 6\n" + tail + "f 1/1/1 1/1/1 1/1/1\n",
         false,
         {}},
        {"word over 127 characters is skipped with its line",
         std::string(127, 'a') + "v 4 5 6\n" + tail + "f 1/1/1 1/1/1 1/1/1\n",
         false,
         {}},
        {"words of 127 and 300 characters", std::string(127, 'a') + "\n" + std::string(300, 'b') + "\n" + tri,
         true, kTrianglePositions},
        {"index 0", tri + "f 0/1/1 1/1/1 1/1/1\n", false, {}},
        {"negative index", tri + "f 1/1/1 1/-1/1 1/1/1\n", false, {}},
        {"index past the end", tri + "f 1/1/1 1/1/1 1/1/2\n", false, {}},
        {"index 2^31", tri + "f 1/1/1 2147483648/1/1 1/1/1\n", false, {}},
        {"index 2^32 + 1", tri + "f 1/1/1 4294967297/1/1 1/1/1\n", false, {}},
        {"index beyond the range of long", tri + "f 1/1/1 1/1/1 99999999999999999999999/1/1\n", false, {}},
        {"index into a table the file never fills", "v 0 0 0\nvn 0 0 1\nf 1/1/1 1/1/1 1/1/1\n", false, {}},
        {"rejected at the last face", tri + tri + "f 1/1/1 2/1/1 3/1\n", false, {}},
    };
}

class ReaderCase : public ::testing::TestWithParam<Case> {};

TEST_P(ReaderCase, ResultMessagesAndLists)
{
    const Case& c = GetParam();
    TempDir dir;
    std::string path = dir.write("case.obj", c.text);

    // The lists already hold one entry each: they are appended to, and left alone on failure.
    ObjResult r;
    r.positions = {{9, 9, 9, 9}};
    r.uvs = {{9, 9}};
    r.normals = {{9, 9, 9}};
    ObjResult before = r;
    run_reader(loadOBJ, path, r);

    ASSERT_EQ(r.ok, c.ok);
    if (!c.ok) {
        EXPECT_EQ(r.out, "Loading OBJ file " + path + "...\n" + kParser);
        EXPECT_EQ(difference(r, ObjResult{false, r.out, before.positions, before.uvs, before.normals}), "");
        return;
    }
    EXPECT_EQ(r.out, loaded_message(path, 1 + c.positions.size()));
    ObjResult want = before;
    want.ok = true;
    want.out = r.out;
    for (const glm::vec4& p : c.positions) {
        want.positions.push_back(p);
        want.uvs.push_back({0.25f, -0.75f});
        want.normals.push_back({0, 2, 0});
    }
    EXPECT_EQ(difference(r, want), "");
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderCase, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string n;
                             for (char ch : std::string(info.param.name))
                                 n += std::isalnum((unsigned char)ch) ? ch : '_';
                             return n;
                         });

// Numbers as the C library's formatted input reads them, down to the bit.
TEST(Reader, NumbersAsTheCLibraryReadsThem)
{
    TempDir dir;
    std::string path =
        dir.write("numbers.obj", "v .5 +1 -.7e+2\n"
                                 "v 1e-3 0x1p-2 1e\n"
                                 "v inf -infinity nan\n"
                                 "v 1e39 1e-50 1e-40\n"
                                 "v -0 0X1.8P1 1e+\n"
                                 "v 1.5abc 2 3\n"
                                 "v -nan NaN -NAN\n"
                                 "vt 0.25 -0.0\nvn 0.1 -.7e+2 1E-3\n"
                                 "f 1/1/1 2/1/1 3/1/1\nf 4/1/1 5/1/1 6/1/1\nf 7/1/1 7/1/1 7/1/1\n"
                                 "v 1e4294967297 -1e4294967297 1e-4294967297\n"
                                 "v -1e-4294967297 1e99999999999999999999 1.000000e4294967297\n"
                                 "v 0.001e2147483650 1e-2147483649 1e0000000000000000000000000039\n"
                                 "f 8/1/1 9/1/1 10/1/1\n");
    ObjResult r;
    run_reader(loadOBJ, path, r);
    ASSERT_TRUE(r.ok) << r.out;
    // "1e" and "1e+" read as 1; "1.5abc" reads 1.5 and then "abc" starts a skipped line; a NaN keeps
    // its sign; exponents of ten digits and more, beyond every 32-bit and 64-bit range, overflow to
    // infinity or vanish to zero, with the number's sign.
    const glm::vec4 nans(-kNaN, kNaN, -kNaN, 1);
    std::vector<glm::vec4> want = {{0.5f, 1, -70, 1},
                                   {1e-3f, 0.25f, 1, 1},
                                   {kInf, -kInf, kNaN, 1},
                                   {kInf, 0, 1e-40f, 1},
                                   {-0.0f, 3, 1, 1},
                                   {1.5f, 0, 0, 1},
                                   nans,
                                   nans,
                                   nans,
                                   {kInf, -kInf, 0, 1},
                                   {-0.0f, kInf, kInf, 1},
                                   {kInf, 0, kInf, 1}};
    ASSERT_EQ(r.positions.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        for (int k = 0; k < 4; ++k) {
            uint32_t got, exp;
            std::memcpy(&got, &r.positions[i][k], 4);
            std::memcpy(&exp, &want[i][k], 4);
            EXPECT_EQ(got, exp) << "position " << i << " component " << k;
        }
    // v = -0.0 negates to +0.0; the normal passes through as read.
    EXPECT_TRUE(same_bits(floats(r.uvs), floats(std::vector<glm::vec2>(want.size(), glm::vec2(0.25f, 0)))));
    ASSERT_EQ(r.normals.size(), want.size());
    EXPECT_TRUE(same_bits(floats(std::vector<glm::vec3>{r.normals[5]}), {0.1f, -70.0f, 1e-3f}));
}

// Into empty lists, faces enough to fill blocks of indices of every size and many expansion chunks:
// every corner in file order, and each list with exactly the room its entries take.
TEST(Reader, ManyFacesLeaveListsOfExactlyTheirLength)
{
    const int kVertices = 1000, kFaces = 130000;
    std::string text;
    for (int i = 1; i <= kVertices; ++i)
        text += "v " + std::to_string(i) + " 0 0\nvt 0." + std::to_string(i % 10) + " 0\nvn 0 0 " +
                std::to_string(i) + "\n";
    auto corner = [&](int face, int k) { return 1 + (face * 3 + k) % kVertices; };
    for (int f = 0; f < kFaces; ++f) {
        text += "f";
        for (int k = 0; k < 3; ++k)
            text += " " + std::to_string(corner(f, k)) + "/" + std::to_string(corner(f, k)) + "/" +
                    std::to_string(corner(f, k));
        text += "\n";
    }
    TempDir dir;
    const std::string path = dir.write("many.obj", text);
    ObjResult r;
    run_reader(loadOBJ, path, r);
    ASSERT_TRUE(r.ok) << r.out.substr(0, 200);
    const size_t corners = size_t(3 * kFaces);
    ASSERT_EQ(r.positions.size(), corners);
    ASSERT_EQ(r.uvs.size(), corners);
    ASSERT_EQ(r.normals.size(), corners);
    EXPECT_EQ(r.positions.capacity(), corners);
    EXPECT_EQ(r.uvs.capacity(), corners);
    EXPECT_EQ(r.normals.capacity(), corners);
    for (int f = 0; f < kFaces; ++f)
        for (int k = 0; k < 3; ++k) {
            const size_t at = size_t(3 * f + k);
            const int i = corner(f, k);
            ASSERT_EQ(r.positions[at], glm::vec4(float(i), 0, 0, 1)) << "corner " << at;
            ASSERT_EQ(r.uvs[at], glm::vec2(float(i % 10) / 10, -0.0f)) << "corner " << at;
            ASSERT_EQ(r.normals[at], glm::vec3(0, 0, float(i))) << "corner " << at;
        }
}

// Lists that already have the room for what a load adds are appended to in place and left as they
// were when the load fails; lists with too little room, also once the faces that the count ahead
// does not see (a blank before the "f") overrun it, are replaced by fresh lists of exactly their
// length once the load has succeeded.
struct ListRoom {
    const char* name;
    size_t faces_of_room; // the room the lists have beyond their one entry (the rejected face counts)
    bool blank_first;     // the second half of the faces with a blank before their "f"
    bool rejected;        // a face with two indices at the end
};

void PrintTo(const ListRoom& r, std::ostream* os)
{
    *os << r.name;
}

class ReaderListRoom : public ::testing::TestWithParam<ListRoom> {};

TEST_P(ReaderListRoom, InPlaceOrFresh)
{
    const ListRoom& c = GetParam();
    const int kVertices = 50, kFaces = 6000;
    std::string text;
    for (int k = 1; k <= kVertices; ++k)
        text += "v " + std::to_string(k) + " 0 0\nvt " + std::to_string(k) + " 0\nvn 0 0 " +
                std::to_string(k) + "\n";
    auto corner = [&](int face, int j) { return (face + j) % kVertices + 1; };
    for (int f = 0; f < kFaces; ++f) {
        text += c.blank_first && f >= kFaces / 2 ? " f" : "f";
        for (int j = 0; j < 3; ++j)
            text += " " + std::to_string(corner(f, j)) + "/" + std::to_string(corner(f, j)) + "/" +
                    std::to_string(corner(f, j));
        text += "\n";
    }
    if (c.rejected)
        text += "f 1/1 1/1/1 1/1/1\n";
    TempDir dir;
    const std::string path = dir.write("room.obj", text);

    ObjResult r;
    r.positions = {{9, 9, 9, 9}};
    r.uvs = {{9, 9}};
    r.normals = {{9, 9, 9}};
    r.positions.reserve(1 + 3 * c.faces_of_room);
    r.uvs.reserve(1 + 3 * c.faces_of_room);
    r.normals.reserve(1 + 3 * c.faces_of_room);
    const void* storage[3] = {r.positions.data(), r.uvs.data(), r.normals.data()};
    const size_t capacity[3] = {r.positions.capacity(), r.uvs.capacity(), r.normals.capacity()};
    run_reader(loadOBJ, path, r);
    const void* now[3] = {r.positions.data(), r.uvs.data(), r.normals.data()};
    const size_t capacity_now[3] = {r.positions.capacity(), r.uvs.capacity(), r.normals.capacity()};

    const bool in_place = !c.rejected && c.faces_of_room >= size_t(kFaces);
    ASSERT_EQ(r.ok, !c.rejected) << r.out;
    for (int k = 0; k < 3; ++k) {
        if (c.rejected || in_place) {
            EXPECT_EQ(now[k], storage[k]) << "list " << k << " moved";
            EXPECT_EQ(capacity_now[k], capacity[k]) << "list " << k;
        }
    }
    if (c.rejected) {
        EXPECT_EQ(r.positions, std::vector<glm::vec4>({{9, 9, 9, 9}}));
        EXPECT_EQ(r.uvs, std::vector<glm::vec2>({{9, 9}}));
        EXPECT_EQ(r.normals, std::vector<glm::vec3>({{9, 9, 9}}));
        return;
    }
    if (!in_place) {
        EXPECT_EQ(r.positions.capacity(), r.positions.size());
        EXPECT_EQ(r.uvs.capacity(), r.uvs.size());
        EXPECT_EQ(r.normals.capacity(), r.normals.size());
    }
    ASSERT_EQ(r.positions.size(), size_t(1 + 3 * kFaces));
    ASSERT_EQ(r.uvs.size(), size_t(1 + 3 * kFaces));
    ASSERT_EQ(r.normals.size(), size_t(1 + 3 * kFaces));
    EXPECT_EQ(r.positions[0], glm::vec4(9, 9, 9, 9));
    for (int f = 0; f < kFaces; ++f)
        for (int j = 0; j < 3; ++j) {
            const size_t at = size_t(1 + 3 * f + j);
            const float i = float(corner(f, j));
            ASSERT_EQ(r.positions[at], glm::vec4(i, 0, 0, 1)) << "corner " << at;
            ASSERT_EQ(r.uvs[at], glm::vec2(i, -0.0f)) << "corner " << at;
            ASSERT_EQ(r.normals[at], glm::vec3(0, 0, i)) << "corner " << at;
        }
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderListRoom,
                         ::testing::Values(ListRoom{"RoomForAllAppendedInPlace", 6000, false, false},
                                           ListRoom{"RoomForAllLeftAsTheyWereOnFailure", 6001, false, true},
                                           ListRoom{"TooLittleRoomFreshLists", 100, false, false},
                                           ListRoom{"FacesNotCountedOverrunTheRoom", 4000, true, false},
                                           ListRoom{"FacesNotCountedThenRejected", 4000, true, true}),
                         [](const ::testing::TestParamInfo<ListRoom>& info) {
                             return std::string(info.param.name);
                         });

// Two calls with the same lists leave both meshes, and the second count is the total.
TEST(Reader, AppendsAcrossCalls)
{
    TempDir dir;
    std::string first = dir.write("a.obj", kTriangle);
    std::string second = dir.write("b.obj", "v 5 5 5\nvt 1 1\nvn 1 0 0\nf 1/1/1 1/1/1 1/1/1\n");
    ObjResult r;
    run_reader(loadOBJ, first, r);
    run_reader(loadOBJ, second, r);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.out, loaded_message(first, 3) + loaded_message(second, 6));
    ASSERT_EQ(r.positions.size(), 6u);
    EXPECT_EQ(r.positions[1], glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(r.positions[5], glm::vec4(5, 5, 5, 1));
    EXPECT_EQ(r.uvs[5], glm::vec2(1, -1));
    EXPECT_EQ(r.normals[2], glm::vec3(0, 2, 0));
    EXPECT_EQ(r.normals[3], glm::vec3(1, 0, 0));
}

// A missing file prints its message, takes exactly one character from standard input and fails. A web
// page has no standard input to wait on: there the wait ends at once and takes nothing.
TEST(Reader, MissingFileWaitsForOneCharacter)
{
    TempDir dir;
    std::string input = dir.write("stdin.txt", "xy");
    ASSERT_NE(freopen(input.c_str(), "r", stdin), nullptr);
    std::string missing = dir.path() + "/no-such-file.obj";

    ObjResult r;
    r.positions = {{1, 2, 3, 1}};
    run_reader(loadOBJ, missing, r);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(
        r.out,
        "Loading OBJ file " + missing +
            "...\nImpossible to open the file ! Are you in the right path ? See Tutorial 1 for details\n");
    EXPECT_EQ(r.positions.size(), 1u);
    EXPECT_TRUE(r.uvs.empty() && r.normals.empty());
#ifdef __EMSCRIPTEN__
    EXPECT_EQ(getchar(), 'x') << "no character was taken";
    EXPECT_EQ(getchar(), 'y');
#else
    EXPECT_EQ(getchar(), 'y') << "exactly one character was taken";
#endif

    // At the end of the input it returns at once.
    run_reader(loadOBJ, missing, r);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(getchar(), EOF);
}

// A keyword holding a NUL byte compares as the C string before the NUL, but its length counts every
// byte: at 127 bytes "v\0..." starts a position, at 128 it is too long and is skipped with its line,
// so the face then names a position that the file never gives.
TEST(Reader, WordLimitCountsANulByte)
{
    TempDir dir;
    const std::string rest = " 1 2 3\nvt 0 0\nvn 0 0 1\nf 1/1/1 1/1/1 1/1/1\n";
    const std::string word127 = std::string("v\0", 2) + std::string(125, 'a');
    const std::string word128 = std::string("v\0", 2) + std::string(126, 'a');

    ObjResult fits;
    std::string path = dir.write("word127.obj", word127 + rest);
    run_reader(loadOBJ, path, fits);
    EXPECT_TRUE(fits.ok) << fits.out;
    EXPECT_EQ(fits.positions, std::vector<glm::vec4>(3, glm::vec4(1, 2, 3, 1)));

    ObjResult over;
    path = dir.write("word128.obj", word128 + rest);
    run_reader(loadOBJ, path, over);
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.out, "Loading OBJ file " + path + "...\n" + kParser);
    EXPECT_TRUE(over.positions.empty());
}

// The vector forms of the digit, byte and line masks against the word forms, four index values at
// once against one at a time, four quotients and nine bounds against their word forms, on windows of
// random bytes: mostly digits and the separators around them, some of every other byte value (the
// high half included, which signed compares get wrong).
TEST(ReaderDigits, VectorFormsMatchTheWordForms)
{
    std::mt19937 rng(64);
    char window[80];
    for (int round = 0; round < 20000; ++round) {
        for (char& b : window) {
            int kind = int(rng() % 4);
            b = kind == 0 ? char('0' + rng() % 10) : kind == 1 ? "./ -\n\t:"[rng() % 7] : char(rng());
        }
        ASSERT_EQ(objscan::digit_mask64(window), objscan::digit_mask64_words(window)) << round;
        for (char c : {'.', '/', ' ', '\0', '\xff'})
            ASSERT_EQ(objscan::byte_mask64(window, c), objscan::byte_mask64_words(window, c)) << round << c;
        const objscan::LineMasks lines = objscan::line_masks32(window),
                                 words = objscan::line_masks32_words(window);
        ASSERT_EQ(lines.number, words.number) << round;
        ASSERT_EQ(lines.blank, words.blank) << round;
        ASSERT_EQ(lines.point, words.point) << round;
        ASSERT_EQ(lines.minus, words.minus) << round;

        // Nine indices against bounds around them, 0 and the top of the range among both.
        uint32_t c[9], bound[9];
        for (int k = 0; k < 9; ++k) {
            const uint32_t edges[] = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
            c[k] = rng() % 3 ? uint32_t(rng() % 100) : edges[rng() % 6];
            bound[k] = rng() % 3 ? c[k] + 1 - uint32_t(rng() % 3) : edges[rng() % 6];
        }
        ASSERT_EQ(objscan::below9(c, bound), objscan::below9_words(c, bound)) << round;

        // Four numbers of 1 to 8 digits, 0 and 99999999 among them.
        uint64_t top[4];
        for (int k = 0; k < 4; ++k) {
            int n = 1 + int(rng() % 8);
            for (int d = 0; d < 8; ++d)
                window[d] = d < n ? char('0' + rng() % 10) : char(rng());
            if (round % 7 == k)
                std::memset(window, round % 2 ? '9' : '0', size_t(n));
            top[k] = objscan::digits_at_top(objscan::load8(window), n);
        }
        uint32_t four[4];
        objscan::values_less_one4(top, four);
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(four[k], uint32_t(objscan::top_digits_value(top[k])) - 1) << round << " " << k;

        // Their quotients by a power of ten, of values up to 2^24 as the reader gives them, with
        // signs of every pattern.
        for (int k = 0; k < 4; ++k)
            if (objscan::top_digits_value(top[k]) > (uint64_t(1) << 24))
                top[k] = objscan::digits_at_top(objscan::load8("16777216"), 8);
        const unsigned negatives = rng() % 16, places = rng() % 8;
        float quotients[4], one_at_a_time[4];
        objscan::quotients4(top, negatives, objscan::kPow10Float[places], quotients);
        objscan::quotients4_words(top, negatives, objscan::kPow10Float[places], one_at_a_time);
        ASSERT_EQ(std::memcmp(quotients, one_at_a_time, sizeof quotients), 0) << round;
    }
}

// Two to four short numbers (d.ddd, 1 to 6 places) checked, merged and divided together against one
// at a time, on numbers of random digits followed by random bytes, some with one byte of the number
// spoilt (a digit or the point replaced by any byte): the same answer, the same bits when true, the
// floats left unwritten when false.
template <unsigned places, int count> void short_numbers_match(std::mt19937& rng, int rounds)
{
    char bytes[4][16];
    for (int round = 0; round < rounds; ++round) {
        const char* d[count];
        for (int k = 0; k < count; ++k) {
            char* b = bytes[k];
            for (unsigned i = 0; i < sizeof bytes[k]; ++i)
                b[i] = i == 1 ? '.' : i < places + 2 ? char('0' + rng() % 10) : char(rng());
            if (round % 5 == k) { // the smallest and the largest number
                std::memset(b, round % 2 ? '9' : '0', places + 2);
                b[1] = '.';
            }
            if (rng() % 4 == 0)
                b[rng() % (places + 2)] = char(rng());
            d[k] = b;
        }
        const unsigned negatives = rng() % 16;
        float together[4] = {-7, -7, -7, -7}, one_at_a_time[4] = {-7, -7, -7, -7};
        const bool fit =
            objscan::short_quotients4<places, count>(d, negatives, objscan::kPow10Float[places], together);
        const bool fit_words = objscan::short_quotients4_words<places, count>(
            d, negatives, objscan::kPow10Float[places], one_at_a_time);
        ASSERT_EQ(fit, fit_words) << places << " places, " << count << " numbers, round " << round;
        ASSERT_EQ(std::memcmp(together, one_at_a_time, sizeof together), 0)
            << places << " places, " << count << " numbers, round " << round;
        if (!fit) {
            ASSERT_EQ(together[0], -7.0f) << places << " places, " << count << " numbers, round " << round;
        }
    }
}

template <unsigned places> void short_numbers_match_each_count(std::mt19937& rng)
{
    short_numbers_match<places, 2>(rng, 3000);
    short_numbers_match<places, 3>(rng, 3000);
    short_numbers_match<places, 4>(rng, 3000);
}

TEST(ReaderDigits, ShortNumbersTogetherMatchOneAtATime)
{
    std::mt19937 rng(65);
    short_numbers_match_each_count<1>(rng);
    short_numbers_match_each_count<2>(rng);
    short_numbers_match_each_count<3>(rng);
    short_numbers_match_each_count<4>(rng);
    short_numbers_match_each_count<5>(rng);
    short_numbers_match_each_count<6>(rng);
}

// A model of three million faces, fifteen times the largest of the other tests, whose lists take
// one room of 9 million corners and whose faces, from a forward reference in the first face on,
// are all gathered first in blocks of indices (2 MiB each past the first six): every corner lands
// where it belongs. Corner j of face i names position (i + j) % 97 + 1, texture coordinate
// i % 83 + 1 and normal (i / 97) % 89 + 1, so that a face out of place shows; the forward reference
// names a 98th position given after the faces.
TEST(Reader, ThreeMillionFacesGatheredFromAForwardReference)
{
    const size_t kFaces = 3000000;
    auto position = [](size_t i, int j) { return i == 0 && j == 0 ? 98 : int((i + j) % 97 + 1); };
    TempDir dir;
    const std::string path = dir.path() + "/huge.obj";
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        for (int k = 1; k <= 97; ++k)
            fprintf(f, "v %d %d %d\n", k, 2 * k, 3 * k);
        for (int k = 1; k <= 83; ++k)
            fprintf(f, "vt %d %d\n", k, k);
        for (int k = 1; k <= 89; ++k)
            fprintf(f, "vn 0 0 %d\n", k);
        for (size_t i = 0; i < kFaces; ++i) {
            const int t = int(i % 83 + 1), n = int(i / 97 % 89 + 1);
            fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", position(i, 0), t, n, position(i, 1), t, n,
                    position(i, 2), t, n);
        }
        fprintf(f, "v -1 -1 -1\n");
        ASSERT_EQ(fclose(f), 0) << path;
    }
    ObjResult r;
    run_reader(loadOBJ, path, r);
    std::remove(path.c_str());
    ASSERT_TRUE(r.ok) << r.out;
    EXPECT_EQ(r.out, loaded_message(path, 3 * kFaces));
    ASSERT_EQ(r.positions.size(), 3 * kFaces);
    ASSERT_EQ(r.uvs.size(), 3 * kFaces);
    ASSERT_EQ(r.normals.size(), 3 * kFaces);
    EXPECT_EQ(r.positions.capacity(), r.positions.size());
    for (size_t i = 0; i < kFaces; ++i)
        for (int j = 0; j < 3; ++j) {
            const size_t c = 3 * i + size_t(j);
            const float p = float(position(i, j)), t = float(i % 83 + 1), n = float(i / 97 % 89 + 1);
            const glm::vec4 want_position =
                p == 98 ? glm::vec4(-1, -1, -1, 1) : glm::vec4(p, 2 * p, 3 * p, 1);
            if (r.positions[c] != want_position || r.uvs[c] != glm::vec2(t, -t) ||
                r.normals[c] != glm::vec3(0, 0, n)) {
                ADD_FAILURE() << "corner " << j << " of face " << i << " is (" << r.positions[c].x << " "
                              << r.positions[c].y << " " << r.positions[c].z << "), (" << r.uvs[c].x << " "
                              << r.uvs[c].y << "), (" << r.normals[c].z << ")";
                return;
            }
        }
}

} // namespace
