// Shipped models: counts, extents, closed surfaces wound counter-clockwise, outward unit normals.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "common/objloader.h"
#include "tests/support/models.h"
#include "tests/support/obj_capture.h"

namespace {

struct Model {
    const char* file;
    size_t corners;
    glm::vec3 lo, hi; // extent of the positions
    // The point of the solid's core nearest to p: the normal at p points away from it.
    glm::vec3 (*core)(glm::vec3 p);
};

glm::vec3 centre(glm::vec3)
{
    return glm::vec3(0);
}
// The torus tube's centre circle lies at radius 0.875 in the plane y = 0.
glm::vec3 tube_centre(glm::vec3 p)
{
    return 0.875f * glm::normalize(glm::vec3(p.x, 0, p.z));
}

const Model kModels[] = {
    {model_files[0], 36, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, centre},
    {model_files[1], 3 * (48 * 2 + 48 * 2), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, centre},
    {model_files[2], 3 * (48 + 48), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, centre},
    {model_files[3], 3 * 48 * 24 * 2, {-1.0f, -0.125f, -1.0f}, {1.0f, 0.125f, 1.0f}, tube_centre},
};

class ShippedModel : public ::testing::TestWithParam<Model> {};

TEST_P(ShippedModel, LoadsClosedAndOutward)
{
    const Model& m = GetParam();
    ObjResult r;
    run_reader(loadOBJ, model_path(m.file), r);
    ASSERT_TRUE(r.ok) << r.out;
    ASSERT_EQ(r.positions.size(), m.corners);
    ASSERT_EQ(r.uvs.size(), m.corners);
    ASSERT_EQ(r.normals.size(), m.corners);

    // Extent: every position inside the box, and the box reached on every side.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const glm::vec4& p : r.positions) {
        EXPECT_EQ(p.w, 1.0f);
        lo = glm::min(lo, glm::vec3(p));
        hi = glm::max(hi, glm::vec3(p));
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lo[k], m.lo[k], 1e-6) << m.file << " axis " << k;
        EXPECT_NEAR(hi[k], m.hi[k], 1e-6) << m.file << " axis " << k;
    }

    // Every edge of a closed, consistently wound surface is run once each way.
    std::map<std::array<float, 6>, int> edges;
    for (size_t i = 0; i < m.corners; i += 3)
        for (int k = 0; k < 3; ++k) {
            glm::vec4 a = r.positions[i + k], b = r.positions[i + (k + 1) % 3];
            ++edges[{a.x, a.y, a.z, b.x, b.y, b.z}];
        }
    for (const auto& [e, count] : edges) {
        EXPECT_EQ(count, 1) << m.file << ": edge run more than once the same way";
        auto back = edges.find({e[3], e[4], e[5], e[0], e[1], e[2]});
        EXPECT_TRUE(back != edges.end() && back->second == 1) << m.file << ": open or flipped edge";
    }

    // Counter-clockwise from outside: the face normal points away from the core, and so do the
    // corner normals, which are of unit length. Texture coordinates lie in [0, 1] x [-1, 0].
    for (size_t i = 0; i < m.corners; i += 3) {
        glm::vec3 a(r.positions[i]), b(r.positions[i + 1]), c(r.positions[i + 2]);
        glm::vec3 face = glm::cross(b - a, c - a);
        glm::vec3 mid = (a + b + c) / 3.0f;
        ASSERT_GT(glm::dot(face, mid - m.core(mid)), 0.0f)
            << m.file << ": triangle " << i / 3 << " faces inward";
        for (size_t k = i; k < i + 3; ++k) {
            EXPECT_NEAR(glm::length(r.normals[k]), 1.0f, 2e-6f) << m.file << " corner " << k;
            EXPECT_GT(glm::dot(r.normals[k], face), 0.0f) << m.file << " corner " << k;
            EXPECT_TRUE(r.uvs[k].x >= 0 && r.uvs[k].x <= 1 && r.uvs[k].y >= -1 && r.uvs[k].y <= 0)
                << m.file << " corner " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, ShippedModel, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& info) {
                             std::string n = info.param.file;
                             return n.substr(0, n.find('.'));
                         });

} // namespace
