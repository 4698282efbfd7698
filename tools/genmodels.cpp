// Writes the four model files (unit cube, cylinder, cone, torus) as triangle-only OBJ meshes.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;
const int kSegments = 48;     // around the y axis: cylinder, cone and torus
const int kTubeSegments = 24; // around the torus tube
const double kTubeRadius = 0.125;
const double kRingRadius = 1.0 - kTubeRadius; // outer edge of the torus at radius 1

struct Vec3 {
    double x, y, z;
};
struct Vec2 {
    double u, v;
};
struct Corner {
    int p, t, n; // 0-based table entries
};

// One mesh in the making: three tables and triangles of corners, written out as OBJ.
struct Mesh {
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> uvs;
    std::vector<Corner> corners; // three per triangle, counter-clockwise seen from outside
};

int add(std::vector<Vec3>& table, Vec3 v)
{
    table.push_back(v);
    return int(table.size()) - 1;
}
int add(std::vector<Vec2>& table, Vec2 v)
{
    table.push_back(v);
    return int(table.size()) - 1;
}

void triangle(Mesh& m, Corner a, Corner b, Corner c)
{
    m.corners.push_back(a);
    m.corners.push_back(b);
    m.corners.push_back(c);
}

// Rounds away the noise of sin and cos so that 0 is never written as -0.000000.
double clean(double x)
{
    return std::fabs(x) < 5e-7 ? 0.0 : x;
}

// Angle of step i of n around the y axis; step n is the same point as step 0.
void around(int i, int n, double& c, double& s)
{
    double a = 2.0 * kPi * (i % n) / n;
    c = std::cos(a);
    s = std::sin(a);
}

bool write(const Mesh& m, const std::string& path, const char* what)
{
    FILE* f = fopen(path.c_str(), "wb"); // the same bytes on every system
    if (f == nullptr) {
        fprintf(stderr, "genmodels: cannot write %s\n", path.c_str());
        return false;
    }
    fprintf(f, "# %s, written by tools/genmodels\n", what);
    for (const Vec3& p : m.positions)
        fprintf(f, "v %.6f %.6f %.6f\n", clean(p.x), clean(p.y), clean(p.z));
    for (const Vec2& t : m.uvs)
        fprintf(f, "vt %.6f %.6f\n", clean(t.u), clean(t.v));
    for (const Vec3& n : m.normals)
        fprintf(f, "vn %.6f %.6f %.6f\n", clean(n.x), clean(n.y), clean(n.z));
    for (size_t i = 0; i < m.corners.size(); i += 3) {
        fprintf(f, "f");
        for (size_t k = i; k < i + 3; ++k)
            fprintf(f, " %d/%d/%d", m.corners[k].p + 1, m.corners[k].t + 1, m.corners[k].n + 1);
        fprintf(f, "\n");
    }
    bool ok = fclose(f) == 0;
    if (!ok)
        fprintf(stderr, "genmodels: error writing %s\n", path.c_str());
    return ok;
}

// Cube from -0.5 to 0.5 on every axis: six faces of two triangles, one normal per face.
Mesh cube()
{
    Mesh m;
    for (int i = 0; i < 8; ++i)
        add(m.positions, {i & 1 ? 0.5 : -0.5, i & 2 ? 0.5 : -0.5, i & 4 ? 0.5 : -0.5});
    int t[4] = {add(m.uvs, {0, 0}), add(m.uvs, {1, 0}), add(m.uvs, {1, 1}), add(m.uvs, {0, 1})};
    // Each face: its normal and its corners (position bits: x, y, z) counter-clockwise seen from
    // outside, starting at the lower left so that the texture stands upright.
    struct Face {
        Vec3 normal;
        int q[4];
    };
    const Face faces[6] = {
        {{1, 0, 0}, {5, 1, 3, 7}},  {{-1, 0, 0}, {0, 4, 6, 2}}, {{0, 1, 0}, {6, 7, 3, 2}},
        {{0, -1, 0}, {0, 1, 5, 4}}, {{0, 0, 1}, {4, 5, 7, 6}},  {{0, 0, -1}, {1, 0, 2, 3}},
    };
    for (const Face& f : faces) {
        int n = add(m.normals, f.normal);
        Corner c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = {f.q[k], t[k], n};
        triangle(m, c[0], c[1], c[2]);
        triangle(m, c[0], c[2], c[3]);
    }
    return m;
}

// A flat disc of radius 0.5 at height y facing up (+1) or down (-1), fanned from its centre
// around the ring of positions ring[0..kSegments).
void cap(Mesh& m, const std::vector<int>& ring, double y, int facing)
{
    int centre = add(m.positions, {0, y, 0});
    int centre_uv = add(m.uvs, {0.5, 0.5});
    int n = add(m.normals, {0, double(facing), 0});
    std::vector<int> t;
    for (int i = 0; i < kSegments; ++i) {
        double c, s;
        around(i, kSegments, c, s);
        t.push_back(add(m.uvs, {0.5 + 0.5 * c, 0.5 + 0.5 * s * facing}));
    }
    for (int i = 0; i < kSegments; ++i) {
        int j = (i + 1) % kSegments;
        // Seen from above, increasing angle (x towards -z) runs clockwise.
        if (facing > 0)
            triangle(m, {centre, centre_uv, n}, {ring[j], t[j], n}, {ring[i], t[i], n});
        else
            triangle(m, {centre, centre_uv, n}, {ring[i], t[i], n}, {ring[j], t[j], n});
    }
}

// Ring of positions at height y and radius 0.5 around the y axis.
std::vector<int> ring(Mesh& m, double y)
{
    std::vector<int> r;
    for (int i = 0; i < kSegments; ++i) {
        double c, s;
        around(i, kSegments, c, s);
        r.push_back(add(m.positions, {0.5 * c, y, 0.5 * s}));
    }
    return r;
}

// Cylinder along y from -0.5 to 0.5, radius 0.5, smooth side and flat caps.
Mesh cylinder()
{
    Mesh m;
    std::vector<int> bottom = ring(m, -0.5), top = ring(m, 0.5);
    std::vector<int> n, tb, tt;
    for (int i = 0; i <= kSegments; ++i) {
        double c, s;
        around(i, kSegments, c, s);
        n.push_back(add(m.normals, {c, 0, s}));
        tb.push_back(add(m.uvs, {double(i) / kSegments, 0}));
        tt.push_back(add(m.uvs, {double(i) / kSegments, 1}));
    }
    for (int i = 0; i < kSegments; ++i) {
        int j = (i + 1) % kSegments;
        Corner b0{bottom[i], tb[i], n[i]}, b1{bottom[j], tb[i + 1], n[i + 1]};
        Corner t0{top[i], tt[i], n[i]}, t1{top[j], tt[i + 1], n[i + 1]};
        triangle(m, b0, t0, t1);
        triangle(m, b0, t1, b1);
    }
    cap(m, top, 0.5, 1);
    cap(m, bottom, -0.5, -1);
    return m;
}

// Cone with its apex at y = 0.5 and a base of radius 0.5 at y = -0.5, capped underneath.
Mesh cone()
{
    Mesh m;
    std::vector<int> base = ring(m, -0.5);
    int apex = add(m.positions, {0, 0.5, 0});
    // The side leans by radius/height = 0.5: its normal is (cos, 0.5, sin) scaled to unit length.
    double k = 1.0 / std::sqrt(1.25);
    for (int i = 0; i < kSegments; ++i) {
        int j = (i + 1) % kSegments;
        double ci, si, cj, sj;
        around(i, kSegments, ci, si);
        around(j, kSegments, cj, sj);
        double cm = std::cos(2.0 * kPi * (i + 0.5) / kSegments),
               sm = std::sin(2.0 * kPi * (i + 0.5) / kSegments);
        int ni = add(m.normals, {ci * k, 0.5 * k, si * k});
        int nj = add(m.normals, {cj * k, 0.5 * k, sj * k});
        int na = add(m.normals, {cm * k, 0.5 * k, sm * k}); // apex: the middle of this segment
        int ti = add(m.uvs, {double(i) / kSegments, 0});
        int tj = add(m.uvs, {double(i + 1) / kSegments, 0});
        int ta = add(m.uvs, {(i + 0.5) / kSegments, 1});
        triangle(m, {base[i], ti, ni}, {apex, ta, na}, {base[j], tj, nj});
    }
    cap(m, base, -0.5, -1);
    return m;
}

// Torus around the y axis, centred on the origin, tube radius kTubeRadius, outer edge at 1.
Mesh torus()
{
    Mesh m;
    const int cols = kSegments + 1, rows = kTubeSegments + 1; // seams repeat for the texture
    std::vector<int> p(cols * rows), n(cols * rows), t(cols * rows);
    for (int i = 0; i < cols; ++i) {
        double c, s;
        around(i, kSegments, c, s);
        for (int j = 0; j < rows; ++j) {
            double b = 2.0 * kPi * (j % kTubeSegments) / kTubeSegments;
            double cb = std::cos(b), sb = std::sin(b);
            int k = i * rows + j;
            // Only the first ring and row hold positions; the seams reuse them.
            p[k] = i < kSegments && j < kTubeSegments
                       ? add(m.positions, {(kRingRadius + kTubeRadius * cb) * c, kTubeRadius * sb,
                                           (kRingRadius + kTubeRadius * cb) * s})
                       : p[(i % kSegments) * rows + j % kTubeSegments];
            n[k] = add(m.normals, {cb * c, sb, cb * s});
            t[k] = add(m.uvs, {double(i) / kSegments, double(j) / kTubeSegments});
        }
    }
    for (int i = 0; i < kSegments; ++i)
        for (int j = 0; j < kTubeSegments; ++j) {
            auto at = [&](int a, int b) {
                int k = a * rows + b;
                return Corner{p[k], t[k], n[k]};
            };
            Corner c00 = at(i, j), c10 = at(i + 1, j), c11 = at(i + 1, j + 1), c01 = at(i, j + 1);
            triangle(m, c00, c01, c11);
            triangle(m, c00, c11, c10);
        }
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    std::string dir = argc > 1 ? argv[1] : "../models";
    bool ok = write(cube(), dir + "/unitcube.obj", "Cube from -0.5 to 0.5 on every axis") &&
              write(cylinder(), dir + "/cylinder.obj", "Cylinder along y, -0.5 to 0.5, radius 0.5") &&
              write(cone(), dir + "/cone.obj", "Cone, apex at y = 0.5, base of radius 0.5 at y = -0.5") &&
              write(torus(), dir + "/torus.obj", "Torus around y, tube radius 0.125, outer edge at radius 1");
    return ok ? 0 : 1;
}
