// loadOBJ against the fscanf reference: odd and broken inputs, every buffer cut, random decimals.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <random>

#include "common/objloader.h"
#include "common/objloader_buffered.h"
#include "tests/support/obj_capture.h"
#include "tests/support/obj_reference.h"
#include "tests/support/text.h"

namespace {

// Number spellings around the corners of formatted input: signs, points, exponents without
// digits, hexadecimal, inf and nan spelt out or cut short, overflow, subnormals, midpoints
// between floats, numbers running into letters or slashes.
const char* const kTokens[] = {
    "0",
    "-0",
    "+0",
    "1",
    "-1",
    "+1",
    ".5",
    "-.5",
    "+.5",
    "5.",
    "-5.",
    "1.5",
    "0.1",
    "1e3",
    "1E3",
    "1e-3",
    "1e+3",
    "-.7e+2",
    "1e",
    "1e+",
    "1e-",
    "1e+x",
    "1ex",
    "1.5.3",
    "1e5.3",
    "1..2",
    ".",
    "-",
    "+",
    ".e",
    "-.",
    "+-1",
    "--1",
    "nan",
    "NAN",
    "-nan",
    "nanx",
    "nax",
    "na",
    "n",
    "inf",
    "-inf",
    "INF",
    "infx",
    "infi",
    "infin",
    "infinity",
    "-Infinity",
    "infinityx",
    "infinit",
    "i",
    "0x",
    "0X",
    "0x1",
    "0x1p3",
    "0X1.8P1",
    "0x.8",
    "0x.",
    "0x.p",
    "0xp3",
    "0x1p",
    "0x1p+",
    "0x1p-2x",
    "0xg",
    // Letter digits of either case, and an 'e' that is a digit in hexadecimal, not an exponent.
    "0xa",
    "0xA",
    "0xf",
    "0xF",
    "0xG",
    "0xaBcDeF",
    "-0XfEdCbA.9p-3",
    "0x.fp1",
    "0x1e",
    "0x1e-3",
    "0x1.fffffep127",
    "0x1.FFFFFFP127",
    "0xFFFFFFFFFFFFFFFFFFFFp-70",
    // After a hexadecimal exponent only decimal digits count: no letter digit, point or second sign.
    "0x1pa",
    "0x1pA",
    "0x1p1f",
    "0x1P2F",
    "0x1pe",
    "0x1p3.5",
    "0x1p.5",
    "0x1p+-1",
    "0x1p3+1",
    "0x1p3p1",
    "0xAp1x",
    "-0x",
    "00x1",
    "0e",
    "0e5",
    "1e39",
    "-1e39",
    "3.4028235e38",
    "3.4028236e38",
    "1e-38",
    "1e-40",
    "1e-45",
    "1e-46",
    "1.4e-45",
    "7e-46",
    "16777217",
    "16777219",
    "33554435",
    "9007199254740993",
    "123456789012345678901234567890",
    "0.000000000000000000000000000001",
    "1.5abc",
    "1,5",
    "1/2",
    "abc",
    "1\r",
    "1e400",
    "1e-400",
    "0.1234567",
    "123.456789",
    "-9999999.9",
    "4294967296",
    "1.0000000596046448",
    "1.000000059604645",
    "1.0000000596046447",
    "1.000000059604644775390625",
    "1.0000000596046447753906251",
    "0.30000001192092896",
    "0.3000000119209289550781249",
    "2.5e-22",
    "9.999999e22",
    "1e22",
    "1e23",
    // Exponents of ten digits and more, past 32 and 64 bits, of either sign, some with leading zeros.
    "1e4294967297",
    "-1e4294967297",
    "1e-4294967297",
    "1e2147483648",
    "1e-2147483649",
    "1e18446744073709551617",
    "1e0000000000000000000000000039",
    "1.000000e4294967297",
    "9.9e-4294967295",
    // 16 digits that round to a double lying exactly between two floats, while the number does not.
    "4.728260487318039e-01",
    "5.223202460911125e-04",
    "5.331508485478385e+20",
    "8.340712987038313e+23",
    "7.227785383670356e+22",
    "8.565067462271808e+30",
};

// Index spellings: signs, zero, leading zeros, the edges of int and long, cut and broken corners.
const char* const kIndices[] = {
    "1",
    "+1",
    "-1",
    "0",
    "-0",
    "01",
    "0001",
    "2",
    "2147483647",
    "2147483648",
    "4294967297",
    "9223372036854775807",
    "9223372036854775808",
    "99999999999999999999999",
    // Far past 64 bits: the value must stay out of range, not wrap round to a small one.
    "18446744073709551615",
    "18446744073709551616",
    "18446744073709551617",
    "36893488147419103233",
    "-18446744073709551615",
    "340282366920938463463374607431768211457",
    // Leading zeros past 64 bits still spell a small index.
    "000000000000000000000000000000000001",
    "+0000000000000000000000000000000000002",
    "",
    "+",
    "-",
    "x",
    "1x",
    "1.0",
};

// Words that begin like a record's keyword, or are one in another case: each is a word of its own
// that no record starts with, and its line is skipped.
const char* const kKeywordLookalikes[] = {
    "vx", "vtx", "vnx", "fx", "vv", "vtt", "vnn", "ff", "vtn", "vnt", "fv", "v1", "vt1", "vn1", "f1",
    "v.", "vt-", "vn+", "f/", "v#", "f#",  "V",   "VT", "Vn",  "vN",  "F",  "vp", "vtv", "vf",  "fvt",
};

ObjResult run(ObjReader reader, const std::string& path)
{
    ObjResult r;
    run_reader(reader, path, r);
    return r;
}

// The buffer size that `buffered` reads with, set before each call.
size_t buffer_size = 0;

// The fast reader with a buffer of buffer_size bytes.
bool buffered(const char* path, std::vector<glm::vec4>& v, std::vector<glm::vec2>& t,
              std::vector<glm::vec3>& nn)
{
    return loadOBJBuffered(path, buffer_size, v, t, nn);
}

// Small buffers that cut every token across refills.
const std::vector<size_t> kSmallBuffers = {2, 3, 17, 100};

// The text without its lines that hold word.
[[maybe_unused]] std::string without_lines_holding(const std::string& text, const std::string& word)
{
    std::string kept;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.substr(at, end - at).find(word) == std::string::npos)
            kept += text.substr(at, end - at);
        at = end;
    }
    return kept;
}

// Compares loadOBJ, and the same reader with buffers of the given sizes, with want on the file at path.
void expect_readers_give(const std::string& path, const ObjResult& want, const std::string& text,
                         const std::string& label, const std::vector<size_t>& sizes)
{
    EXPECT_EQ(difference(run(loadOBJ, path), want), "") << "loadOBJ on " << label << ":\n"
                                                        << text.substr(0, 400);
    for (size_t size : sizes) {
        buffer_size = size;
        std::string d = difference(run(buffered, path), want);
        EXPECT_EQ(d, "") << size << "-byte buffer on " << label << ":\n" << text.substr(0, 400);
    }
}

// Compares loadOBJ, and the same reader with buffers of the given sizes, with the reference on one input.
void expect_same(const TempDir& dir, const std::string& text, const std::string& label,
                 const std::vector<size_t>& sizes = kSmallBuffers)
{
    const std::string path = dir.write("diff.obj", text);
    dump_result(label, path, run(loadOBJ, path));
#ifdef _WIN32
    // The reference calls the C runtime's fscanf, and msvcrt's reads "0x.p" otherwise than glibc's,
    // whose reading loadOBJ follows on every system. On Windows an input with it is compared with the
    // reference without its lines that hold "0x.p", and whole among the buffer sizes; loadOBJ's result
    // on the whole input is compared with the Linux build's by their dumps (YARDLOOP_READER_DUMP).
    if (text.find("0x.p") != std::string::npos) {
        const std::string part = without_lines_holding(text, "0x.p");
        const std::string part_path = dir.write("diff-part.obj", part);
        expect_readers_give(part_path, run(loadOBJReference, part_path), part,
                            label + ", without its \"0x.p\" lines", sizes);
        expect_readers_give(path, run(loadOBJ, path), text, label, sizes);
        return;
    }
#elif defined(__EMSCRIPTEN__)
    // On the web the reference's fscanf is musl's, which reads an exponent or prefix cut short ("1e",
    // "0x1pa") and an int out of range otherwise than glibc's. There the buffer sizes are compared
    // with loadOBJ's own result on the whole input, and loadOBJ's results with the Linux build's by
    // their dumps (YARDLOOP_READER_DUMP), which the Linux run has compared with glibc's reading.
    expect_readers_give(path, run(loadOBJ, path), text, label, sizes);
    return;
#endif
    expect_readers_give(path, run(loadOBJReference, path), text, label, sizes);
}

// Each number spelling as every component of every vertex record, then followed by each other
// spelling, with one face that hands the records out.
TEST(ReaderDiff, NumberSpellings)
{
    TempDir dir;
    for (const char* x : kTokens) {
        std::string t = x;
        expect_same(dir,
                    "v " + t + " " + t + " " + t + "\nvt " + t + " " + t + "\nvn " + t + " " + t + " " + t +
                        "\nf 1/1/1 1/1/1 1/1/1\n",
                    t);
        std::string pairs = "vt 0.5 0.5\nvn 0 0 1\n", faces;
        int i = 0;
        for (const char* y : kTokens) {
            pairs += "v " + t + " " + y + " 7\n";
            ++i;
            faces += "f " + std::to_string(i) + "/1/1 1/1/1 " + std::to_string(i) + "/1/1\n";
        }
        expect_same(dir, pairs + faces, t + " followed by each spelling");
    }
}

// Each index spelling in every slot of a face, and as a fourth corner.
TEST(ReaderDiff, IndexSpellings)
{
    TempDir dir;
    const std::string data = "v 1 2 3\nv 4 5 6\nvt 0.5 0.5\nvt 1 0\nvn 0 0 1\nvn 0 1 0\n";
    for (const char* x : kIndices)
        for (int slot = 0; slot < 10; ++slot) {
            std::string face = "f";
            for (int k = 0; k < 10; ++k) {
                if (k == 9 && slot != 9)
                    break;
                face += k % 3 == 0 ? " " : "/";
                face += k == slot ? std::string(x) : std::string(k % 2 ? "2" : "1");
            }
            expect_same(dir, data + face + "\n", face);
        }
}

// Each lookalike word in front of the values of a vertex record and of a face, before a mesh whose
// first entries the face names: read as a record, it would put its values in their place.
TEST(ReaderDiff, KeywordLookalikes)
{
    TempDir dir;
    const std::string mesh = "v 1 2 3\nvt 0.5 0.5\nvn 0 0 1\nf 1/1/1 1/1/1 1/1/1\n";
    for (const char* word : kKeywordLookalikes)
        for (const char* values : {" 0.25 0.5 0.75\n", " 1/1/1 1/1/1 1/1/1\n", "\t-4 5e1 6\r\n"}) {
            const std::string text = word + std::string(values) + mesh;
            expect_same(dir, text, word + std::string(values));
        }
}

// Layouts: line ends, blanks and records over several lines, comments, long lines and long
// words, NUL bytes, short records, faces cut at every place, and the end of the file anywhere.
TEST(ReaderDiff, Layouts)
{
    TempDir dir;
    const std::string tail = "vt 0.25 0.75\nvn 0 2 0\nf 1/1/1 1/1/1 1/1/1\n";
    const std::string inputs[] = {
        "",
        "\n\n  \t\r\n",
        "v 1 2 3\r\nvt 0.25 0.75\r\nvn 0 2 0\r\nf 1/1/1 1/1/1 1/1/1\r\n",
        "v\n1\n\n2\r\n3\n" + tail,
        "f 1/\n1/\t1 1/1/1 1/1/1\nv 1 2 3\nvt 0 0\nvn 0 0 1\n",
        "v 1 2 3\f\v" + tail,
        "#" + std::string(999, ' ') + "v 4 5 6\n" + tail,
        "#" + std::string(998, ' ') + "v 4 5 6\n" + tail,
        "# " + std::string(2500, 'x') + " v 7 8 9 f\n" + "v 1 2 3\n" + tail,
        std::string(127, 'a') + "v 4 5 6\n" + tail,
        std::string(128, 'a') + " v 4 5 6\n" + tail,
        std::string(126, 'a') + "\nv 4 5 6\n" + tail,
        std::string(3000, 'b') + "\nv 4 5 6\n" + tail,
        std::string("v\0x 1 2 3\n", 10) + tail,
        std::string("\0v 1 2 3\n", 9) + "v 1 2 3\n" + tail,
        std::string("v 1\0 2 3\n", 9) + tail,
        "v 1 2\nf 1/1/1 1/1/1 1/1/1\n" + std::string("vt 1 2\nvn 1 2 3"),
        "v 1 2 3 4\nvt 1 2 3\nvn 1 2 3 4\nf 1/1/1 1/1/1 1/1/1 # c\n",
        "v 1 2 3\n" + tail + "f 1/1/1 1/1/1 1/1/1 1/1/1\n",
        "v 1 2 3\n" + tail + "f 1/1/1 1/1/1 1/1/1\n1/1/1\n",
        "v 1 2 3\n" + tail + "f 1/1/1 1/1/1 1/1/1\r\t+1\n",
        "v 1 2 3\n" + tail + "f 1/1/1 1/1/1 1/1/1 /1\n",
        "v 1 2 3\n" + tail + "f1/1/1 1/1/1 1/1/1\n",
        "v 1 2 3\n" + tail + "F 1/1/1 1/1/1 1/1/1\nV 1 2 3\nVT 1 1\nvN 1 1 1\n",
        "o x\ng y\ns off\nmtllib m.mtl\nusemtl z\nl 1 2\np 1\nvp 1 2 3\n" + std::string("v 1 2 3\n") + tail,
    };
    for (const std::string& text : inputs)
        expect_same(dir, text, "layout");

    // Every prefix of a small mesh, so that the file ends inside every token.
    const std::string mesh = "v -1.5 .25 3e1\nv 0x1p-3 inf 1e\nvt 0.5 -0.5 9\nvn 0 1 0\nvn 1 0 0\n"
                             "f 1/1/1 2/1/2 1/1/1\nf 2/1/2 1/1/1 2/1/1 # c\n";
    for (size_t n = 0; n <= mesh.size(); ++n)
        expect_same(dir, mesh.substr(0, n), "prefix " + std::to_string(n));
}

// Random decimals of 1 to 20 digits with and without exponents, each handed out by a face:
// the fast conversion must round every one as strtof does.
TEST(ReaderDiff, RandomDecimals)
{
    TempDir dir;
    std::mt19937_64 rng(20221220);
    std::string text = "vt 0 0\nvn 0 0 1\n", faces;
    const int kLines = 20000;
    for (int i = 1; i <= kLines; ++i) {
        text += "v";
        for (int k = 0; k < 3; ++k) {
            std::string digits;
            int n = 1 + int(rng() % 20);
            for (int d = 0; d < n; ++d)
                digits += char('0' + rng() % 10);
            size_t point = rng() % (digits.size() + 1);
            std::string num = (rng() % 2 ? "-" : "") + digits.substr(0, point) + "." + digits.substr(point);
            if (rng() % 3 == 0)
                num += "e" + std::to_string(int(rng() % 61) - 30);
            text += " " + num;
        }
        text += "\n";
        faces +=
            "f " + std::to_string(i) + "/1/1 " + std::to_string(i) + "/1/1 " + std::to_string(i) + "/1/1\n";
    }
    std::string path = dir.write("random.obj", text + faces);
    ObjResult want = run(loadOBJReference, path);
    ASSERT_TRUE(want.ok);
    ASSERT_EQ(want.positions.size(), size_t(3 * kLines));
    const ObjResult got = run(loadOBJ, path);
    dump_result("random decimals", path, got);
    EXPECT_EQ(difference(got, want), "");
}

// The seed corpus of the fuzzer and the shipped models.
TEST(ReaderDiff, CorpusAndModels)
{
    TempDir dir;
    std::vector<std::string> files;
    for (std::string folder :
         {std::string(YARDLOOP_ROOT) + "/fuzz/corpus", std::string(YARDLOOP_ROOT) + "/models"}) {
        DIR* d = opendir(folder.c_str());
        ASSERT_NE(d, nullptr) << folder;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(folder + "/" + e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    EXPECT_GT(files.size(), 4u);
    for (const std::string& f : files) {
        // Every byte of the file, which a name that the system reserves (NUL, CON) would not give.
        const std::string bytes = read_file(f);
        ASSERT_EQ(bytes.size(), std::filesystem::file_size(f)) << f;
        expect_same(dir, bytes, f);
    }
}

// Decimals of up to 7 + 7 digits whose product of mantissa and power of ten, rounded to a double,
// lands exactly on the midpoint between two floats while the number itself lies to one side of it:
// rounding that double on to float picks the wrong neighbour for all of them.
TEST(ReaderDiff, DecimalsWhoseDoubleIsAFloatMidpoint)
{
    const char* const kMidpoints[] = {
        "5765151.4376926e11", "9045258.4193278e26",  "8980116.8583818e16",  "7733681.3181050e24",
        "5132977.9567705e15", "6296724.9751091e-7",  "5660782.1079524e-12", "9493030.0116539e-7",
        "2818922.4191010e-8", "-5765151.4376926e11", "-6296724.9751091e-7",
    };
    TempDir dir;
    for (const char* x : kMidpoints) {
        std::string t = x;
        expect_same(
            dir, "v " + t + " " + t + " " + t + "\nvt " + t + " 0\nvn 0 0 " + t + "\nf 1/1/1 1/1/1 1/1/1\n",
            t);
    }
}

// Long files of records close to the usual shapes, so that the reader's wide reads of a whole
// record, and its runs of records of one kind, meet every way of leaving them: numbers with other
// than six places or one digit before the point, signs, exponents, blanks and line ends of other
// kinds, indices of one to eight digits with leading zeros, and now and then a broken face.
TEST(ReaderDiff, RecordsNearTheUsualShapes)
{
    TempDir dir;
    std::mt19937_64 rng(20261220);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto number = [&]() {
        std::string n = pick(2) ? "-" : pick(8) == 0 ? "+" : "";
        n += std::to_string(pick(8) == 0 ? pick(1000) : pick(10));
        int places = pick(4) ? 6 : pick(9);
        n += ".";
        for (int k = 0; k < places; ++k)
            n += char('0' + pick(10));
        if (pick(12) == 0)
            n += "e" + std::to_string(pick(9) - 4);
        return n;
    };
    auto blank = [&]() -> std::string {
        if (pick(300) == 0)
            return std::string(1, "x-+,"[pick(4)]); // not a blank at all
        return pick(10) ? " " : pick(2) ? "\t" : "  ";
    };
    auto line_end = [&]() { return pick(12) ? "\n" : pick(2) ? "\r\n" : " \n"; };
    const int kEntries = 20;
    auto index = [&]() {
        std::string i = std::to_string(pick(1500) == 0 ? 0 : 1 + pick(kEntries)); // now and then 0
        int width = pick(3) ? int(i.size()) : 1 + pick(9);
        i = std::string(std::max(0, width - int(i.size())), '0') + i;
        return pick(1500) == 0 ? "-" + i : i;
    };
    // Each draw in a statement of its own: the order in which a + b evaluates its operands is the
    // compiler's, and the inputs must be the same on every system.
    auto corner = [&]() {
        std::string c = blank();
        for (int k = 0; k < 3; ++k) {
            if (k > 0)
                c += "/";
            c += index();
        }
        return c;
    };
    for (int file = 0; file < 200; ++file) {
        std::string text;
        for (const char* keyword : {"v", "vt", "vn"})
            for (int e = 0; e < kEntries; ++e) {
                text += keyword;
                for (int k = 0; k < (keyword[1] == 't' ? 2 : 3); ++k) {
                    text += blank();
                    text += number();
                }
                text += line_end();
            }
        for (int f = 0; f < 40; ++f) {
            text += "f";
            for (int k = 0; k < 3; ++k)
                text += corner();
            if (pick(400) == 0) // a fourth corner
                text += corner();
            text += line_end();
        }
        expect_same(dir, text, "file " + std::to_string(file));
    }
}

// --- the usual shapes at their edges ---

// A record as a line: its keyword and values, or a line of other bytes, with its line end.
std::string line(const std::string& record)
{
    return record + "\n";
}

// The usual records of each kind as exporters write them: faces of single-blank corners, with
// indices of one to seven digits, and vertex records of six-place and of shorter numbers, with one
// digit before the point and with more (some above 2^24 without their point).
const char* const kUsualRecords[] = {
    "f 1/2/3 3/1/2 2/3/1",
    "f 12/0000003/1 0004/12/2 3/1/0000012",
    "v 0.123456 -1.234567 2.345678",
    "v 1.5 -2.25 3.125",
    "vt 0.500000 -0.250000",
    "vn -0.577350 0.577350 -0.577350",
    "v 12.345678 -1.500000 23.456789",
    "vn -10.5000 0.2500 -99.1250",
};

// Bytes that do not belong where a record has a blank, a point, a sign, a slash or its line end:
// letters (one that starts an exponent), punctuation, a sign, a point, a slash, a digit that joins
// two numbers, a NUL; and a tab, a blank of another kind.
const char kStrayBytes[] = {'x', 'e', ',', ';', '.', '-', '+', '/', '0', '\0', '\t'};

// Twelve entries of each kind and twelve faces that hand every entry out, all in the usual shapes,
// with the line `changed` in place of the record at `place` among those of kind (0: the first, which
// the record loop reads; 5: one inside a run of records of its kind; -1: none). Six faces or more
// follow it, more than a wide read of a face takes.
std::string mesh_with(const std::string& kind, const std::string& changed, int place)
{
    char record[96];
    std::string text;
    auto add = [&](const std::string& keyword, int i, const std::string& usual) {
        text += keyword == kind && i == place ? changed : line(usual);
    };
    for (int i = 0; i < 12; ++i) {
        snprintf(record, sizeof record, "v %.6f %.6f %.6f", 0.125 * i, -0.25 * i, 1.0 / (i + 1));
        add("v", i, record);
    }
    for (int i = 0; i < 12; ++i) {
        snprintf(record, sizeof record, "vt %.6f %.6f", i / 16.0, 1.0 - i / 12.0);
        add("vt", i, record);
    }
    for (int i = 0; i < 12; ++i) {
        snprintf(record, sizeof record, "vn %.6f %.6f %.6f", -i / 11.0, 0.5, i / 13.0);
        add("vn", i, record);
    }
    for (int i = 1; i <= 12; ++i) {
        const int j = i % 12 + 1, k = j % 12 + 1;
        snprintf(record, sizeof record, "f %d/%d/%d %d/%d/%d %d/%d/%d", i, j, k, j, k, i, k, i, j);
        add("f", i - 1, record);
    }
    return text;
}

// A byte as a label shows it.
std::string shown(char c)
{
    return c == '\0'   ? "NUL"
           : c == '\t' ? "tab"
           : c == '\n' ? "line end"
           : c == ' '  ? "blank"
                       : std::string(1, c);
}

// Each byte of each usual record that is not a digit (its blanks, points, signs, slashes and line
// end) replaced by each stray byte in turn, in the record loop's first record and inside a run:
// the fast paths must reject, or read, each as the general rules do.
TEST(ReaderDiff, StrayBytesInTheUsualShapes)
{
    TempDir dir;
    for (const char* usual : kUsualRecords) {
        const std::string record = line(usual), kind = record.substr(0, record.find(' '));
        for (size_t at = record.find(' '); at < record.size(); ++at) {
            if (std::isdigit(static_cast<unsigned char>(record[at])))
                continue;
            for (char stray : kStrayBytes) {
                if (stray == record[at])
                    continue;
                std::string changed = record;
                changed[at] = stray;
                for (int place : {0, 5})
                    expect_same(dir, mesh_with(kind, changed, place),
                                "\"" + std::string(usual) + "\" with its " + shown(record[at]) + " at " +
                                    std::to_string(at) + " made " + shown(stray) + ", record " +
                                    std::to_string(place) + " of its kind");
            }
        }
    }
}

// The reader's look-ahead aimed at here, in bytes. The public interface names none: a reader that
// takes a usual record in one go must have all of it in its buffer, and the longest usual records (a
// face of three corners of seven-digit indices, 74 bytes with its line end; a vertex of three signed
// numbers of 7 + 7 digits, 53) fit in 256 with room to spare, so a reader has no need to look further
// ahead. Records longer than it can only be read across a refill.
const size_t kLookAhead = 256;

// Every buffer size from the length of the shortest record of text up to one past the look-ahead,
// and the double of the look-ahead and its neighbours: somewhere among them every record of text ends
// exactly at the end of a buffer while the file goes on.
std::vector<size_t> sizes_around_records(const std::string& text)
{
    size_t shortest = text.size();
    for (const std::string& l : lines_of(text))
        if (!l.empty())
            shortest = std::min(shortest, l.size());
    std::vector<size_t> sizes;
    for (size_t n = std::max<size_t>(shortest, 2); n <= kLookAhead + 1; ++n)
        sizes.push_back(n);
    for (size_t n : {2 * kLookAhead - 1, 2 * kLookAhead, 2 * kLookAhead + 1})
        sizes.push_back(n);
    return sizes;
}

// Records cut by the end of a buffer at every place, and records longer than the look-ahead across a
// buffer's end: the general rules must decide what the buffer alone cannot (a fourth corner, more
// digits of an index or a number, the rest of a long number or word).
TEST(ReaderDiff, BufferEndsAtEveryPlaceOfARecord)
{
    TempDir dir;
    const std::string mesh = mesh_with("", "", -1);
    const std::string long_digits(150, '7'), long_zeros(kLookAhead + 20, '0');
    const std::pair<const char*, std::string> inputs[] = {
        // The file goes on after a face in a way that its first three corners do not show.
        {"a fourth corner", mesh + line("f 1/1/1 2/2/2 3/3/3 4/4/4") + mesh},
        {"an index out of range by its last digit",
         mesh + line("f 1/1/1 2/2/2 3/3/1") + line("f 1/1/1 2/2/2 3/3/12") + mesh},
        {"a fourth corner after a tab", mesh + line("f 1/1/1 2/2/2 3/3/3\t+1") + mesh},
        {"a comment after the face", mesh + line("f 1/1/1 2/2/2 3/3/3 # 4/4/4") + mesh},
        {"an index in range up to its last digit", mesh + line("f 1/1/1 2/2/2 3/3/30") + mesh},
        // ... and after a vertex record, whose last number goes on.
        {"last numbers that go on", line("v 1.5 2.5 3.5e1") + line("v 1.500000 2.500000 3.5000001") +
                                        line("vt 0.250000 0.7500009") +
                                        line("vn 0.000000 1.000000 0.0000001e1") + mesh},
        // Records longer than the look-ahead among usual ones.
        {"records longer than the look-ahead",
         mesh + line("v 1." + long_digits + " -2." + long_digits + " 3") +
             line("vt 0.5 " + long_zeros + "1e-3") + line("vn " + long_zeros + "1 0 0") +
             line("f " + long_zeros + "1/1/1 2/" + long_zeros + "2/2 3/3/3") +
             line("# " + long_digits + long_digits) + line(long_zeros + " v 1 2 3") + mesh},
    };
    for (const auto& [label, text] : inputs)
        expect_same(dir, text, label, sizes_around_records(text));
}

// Each vertex's position, texture and normal records written together, in each order that
// exporters use, with a face after every third vertex (between two of its records, or after them):
// no run of records of one kind may go on into a record of another kind. The file spans more than
// one of loadOBJ's buffers.
TEST(ReaderDiff, InterleavedRecordKinds)
{
    const char* const kOrders[] = {"v vt vn", "v vn vt", "vt v vn", "vt vn v", "vn v vt", "vn vt v"};
    const int kVertices = 3600;
    std::mt19937_64 rng(20261221);
    auto number = [&]() {
        char n[32];
        snprintf(n, sizeof n, "%.6f", (int(rng() % 2000001) - 1000000) / 100000.0);
        return std::string(n);
    };
    TempDir dir;
    for (const char* order : kOrders) {
        std::string text;
        for (int i = 1; i <= kVertices; ++i) {
            const std::vector<std::string> kinds = words_of(order);
            for (size_t k = 0; k < kinds.size(); ++k) {
                const int components = kinds[k] == "vt" ? 2 : 3;
                text += kinds[k];
                for (int c = 0; c < components; ++c)
                    text += " " + number();
                text += "\n";
                if (i % 3 == 0 && int(k) == i / 3 % 3) {
                    const std::string a = std::to_string(i - 2), b = std::to_string(i - 1),
                                      c = std::to_string(i);
                    text += line("f " + a + "/" + b + "/" + c + " " + b + "/" + c + "/" + a + " " + c + "/" +
                                 a + "/" + b);
                }
            }
        }
        ASSERT_GT(text.size(), size_t(256 * 1024)) << "not more than one of loadOBJ's buffers";
        expect_same(dir, text, std::string("interleaved ") + order, {17, 100, kLookAhead + 1, 4096});
    }
    // A small interleaved file at every buffer size around its records.
    const std::string small =
        "v 1.000000 2.000000 3.000000\nvt 0.500000 0.250000\nvn 0.000000 0.000000 1.000000\n"
        "f 1/1/1 1/1/1 1/1/1\nvn 1.000000 0.000000 0.000000\nv -1.000000 -2.000000 -3.000000\n"
        "f 2/1/2 1/1/1 2/1/2\nvt 0.750000 0.125000\nv 4.000000 5.000000 6.000000\n"
        "f 3/2/2 2/1/1 1/2/2\n";
    const std::string twice = small + small + small;
    expect_same(dir, twice, "small interleaved", sizes_around_records(twice));
}

// Faces are counted ahead when the first one comes and expanded a chunk of 4096 at a time while they
// name entries already read; a face that names a later entry, and faces beyond those counted, are
// gathered from there on. Layouts of more than a chunk of faces that take each way, and switch
// between them at chunk boundaries and inside chunks, against the reference.
TEST(ReaderDiff, FacesCountedAheadAndExpandedInChunks)
{
    const int kFaces = 9000;
    auto vertices = [](int from, int to) {
        std::string text;
        for (int i = from; i <= to; ++i)
            text += "v " + std::to_string(i) + ".5 -" + std::to_string(i) + " 0.25\nvt 0." +
                    std::to_string(i % 10) + " 1\nvn 0 " + std::to_string(i) + " 1\n";
        return text;
    };
    // Faces [from, to), each naming vertices first + face % span and the two after it; the line's
    // start as given ("f ", "f\t", " f ", "f\r\n"), its end "\n" or "\r\n".
    auto faces = [](int from, int to, int first, int span, const std::string& start, const char* end) {
        std::string text;
        for (int f = from; f < to; ++f) {
            text += start;
            for (int k = 0; k < 3; ++k) {
                const std::string i = std::to_string(first + (f + k) % span);
                text += (k ? " " : "") + i + "/" + i + "/" + i;
            }
            text += end;
        }
        return text;
    };
    const std::pair<const char*, std::string> layouts[] = {
        {"vertices first", vertices(1, 100) + faces(0, kFaces, 1, 98, "f ", "\n")},
        {"line ends \\r\\n", vertices(1, 100) + faces(0, kFaces, 1, 98, "f ", "\r\n")},
        {"a forward reference inside the second chunk",
         vertices(1, 100) + faces(0, 5000, 1, 98, "f ", "\n") + faces(5000, 5001, 101, 1, "f ", "\n") +
             faces(5001, kFaces, 1, 98, "f ", "\n") + vertices(101, 103)},
        {"a forward reference at a chunk's first face",
         vertices(1, 100) + faces(0, 4096, 1, 98, "f ", "\n") + faces(4096, 4097, 101, 1, "f ", "\n") +
             faces(4097, kFaces, 1, 98, "f ", "\n") + vertices(101, 103)},
        {"faces before their vertices", faces(0, kFaces, 1, 98, "f ", "\n") + vertices(1, 100)},
        {"groups of vertices and the faces that name them",
         vertices(1, 50) + faces(0, 3000, 1, 48, "f ", "\n") + vertices(51, 100) +
             faces(3000, kFaces, 51, 48, "f ", "\n")},
        {"faces the count does not see: other blanks after f, and before it",
         vertices(1, 100) + faces(0, 3000, 1, 98, "f ", "\n") + faces(3000, 3500, 1, 98, "f\r\n", "\n") +
             faces(3500, 6000, 1, 98, " f ", "\n") + faces(6000, kFaces, 1, 98, "f\t", "\n")},
        {"a face rejected after many",
         vertices(1, 100) + faces(0, kFaces, 1, 98, "f ", "\n") + "f 1/1 1/1/1 1/1/1\n"},
        {"an index out of range after many",
         vertices(1, 100) + faces(0, kFaces, 1, 98, "f ", "\n") + "f 1/1/1 1/101/1 1/1/1\n"},
    };
    TempDir dir;
    for (const auto& [label, text] : layouts)
        expect_same(dir, text, label, {100, 4096});
}

} // namespace
