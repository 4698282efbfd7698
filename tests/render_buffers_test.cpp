// Mesh and colour buffers on a real context: counts, sizes, slot contents, and start-up without models.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/objloader.h"
#include "geometry.h"
#include "render.h"
#include "state.h"
#include "tests/gl_context.h"

namespace {

// The number of face records of a model file, counted from its text.
int face_records(const char* path)
{
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (line.rfind("f ", 0) == 0)
            ++n;
    return n;
}

GLint64 buffer_size(GLuint buffer)
{
    GLint64 size = -1;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    return size;
}

std::vector<float> buffer_floats(GLuint buffer)
{
    std::vector<float> f(static_cast<size_t>(buffer_size(buffer)) / sizeof(float));
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(f.size() * sizeof(float)), f.data());
    return f;
}

template <typename V> std::vector<float> flat(const std::vector<V>& v)
{
    std::vector<float> f;
    for (const V& x : v)
        for (int i = 0; i < V::length(); ++i)
            f.push_back(x[i]);
    return f;
}

const char* const kModelFiles[4] = {"../models/unitcube.obj", "../models/cylinder.obj", "../models/cone.obj",
                                    "../models/torus.obj"};

// Which object each colour buffer is counted from, and the colour it holds.
struct ColourRow {
    int object;
    glm::vec4 colour;
};
const ColourRow kColours[11] = {
    {0, {0.8f, 0.3f, 0.3f, 1}}, {0, {0.5f, 0.5f, 0.5f, 1}}, {0, {1, 0, 0, 1}},       {0, {0, 1, 0, 1}},
    {1, {1, 1, 0, 1}},          {2, {1, 1, 0, 1}},          {3, {0, 0, 0, 1}},       {0, {0, 0, 0, 1}},
    {0, {1, 0, 1, 1}},          {0, {0, 1, 0, 1}},          {0, {0.5f, 0.5f, 1, 1}},
};

class BuffersTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(gl_window(), nullptr) << "no OpenGL 4.1 core context"; }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

TEST_F(BuffersTest, MeshBuffersHoldTheModelsInTheirSlots)
{
    testing::internal::CaptureStdout();
    build_geometry();
    std::string out = testing::internal::GetCapturedStdout();

    // The reader speaks for the cube, cylinder, cone and torus, in that order.
    size_t at = 0;
    for (const char* path : kModelFiles) {
        at = out.find(std::string("Loading OBJ file ") + path + "...\n", at);
        EXPECT_NE(at, std::string::npos) << path << " not loaded in order; output:\n" << out;
    }

    // After start-up the last model's vertex array and the last colour buffer stay bound.
    GLint vao = -1, array_buffer = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
    EXPECT_EQ(static_cast<GLuint>(vao), VAOs[3]);
    EXPECT_EQ(static_cast<GLuint>(array_buffer), ColorBuffers[10]);

    EXPECT_EQ(numVertices[0], 36);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kModelFiles[i]);
        EXPECT_TRUE(glIsVertexArray(VAOs[i]));
        const int n = numVertices[i];
        EXPECT_EQ(n, 3 * face_records(kModelFiles[i]));
        EXPECT_GT(n, 0);
        EXPECT_EQ(buffer_size(ObjBuffers[i][0]), 16 * n);
        EXPECT_EQ(buffer_size(ObjBuffers[i][1]), 12 * n);
        EXPECT_EQ(buffer_size(ObjBuffers[i][2]), 8 * n);

        // Positions in slot 0, normals in slot 1, texture coordinates in slot 2, exactly as read.
        std::vector<glm::vec4> positions;
        std::vector<glm::vec2> uvs;
        std::vector<glm::vec3> normals;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(loadOBJ(kModelFiles[i], positions, uvs, normals));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(buffer_floats(ObjBuffers[i][0]), flat(positions));
        EXPECT_EQ(buffer_floats(ObjBuffers[i][1]), flat(normals));
        EXPECT_EQ(buffer_floats(ObjBuffers[i][2]), flat(uvs));
    }
    // The cube's buffers, by the byte.
    EXPECT_EQ(buffer_size(ObjBuffers[0][0]), 576);
    EXPECT_EQ(buffer_size(ObjBuffers[0][1]), 432);
    EXPECT_EQ(buffer_size(ObjBuffers[0][2]), 288);
}

TEST_F(BuffersTest, ColourBuffersHoldOneColourPerVertexOfTheirObject)
{
    testing::internal::CaptureStdout();
    build_geometry();
    testing::internal::GetCapturedStdout();

    // The four meshes differ in size, so each count shows which object it came from.
    ASSERT_EQ(numVertices[0], 36);
    ASSERT_NE(numVertices[1], numVertices[2]);
    ASSERT_NE(numVertices[2], numVertices[3]);
    ASSERT_NE(numVertices[1], numVertices[3]);
    for (int c = 0; c < 11; ++c) {
        SCOPED_TRACE("colour buffer " + std::to_string(c));
        const int n = numVertices[kColours[c].object];
        EXPECT_EQ(buffer_size(ColorBuffers[c]), 16 * n);
        std::vector<float> want;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 4; ++k)
                want.push_back(kColours[c].colour[k]);
        EXPECT_EQ(buffer_floats(ColorBuffers[c]), want);
    }
    for (int c : {0, 1, 2, 3, 7, 8, 9, 10})
        EXPECT_EQ(buffer_size(ColorBuffers[c]), 576) << "colour buffer " << c;
}

TEST_F(BuffersTest, WithEveryModelMissingStartUpCompletesAndTheFrameIsBlank)
{
    // The reader waits for one character per missing file: give it four and see them all taken.
    char input[] = "/tmp/yl_stdin_XXXXXX";
    int fd = mkstemp(input);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "xxxx", 4), 4);
    close(fd);
    ASSERT_NE(freopen(input, "r", stdin), nullptr);

    const char* saved[4] = {cubeFile, cylinderFile, coneFile, torusFile};
    cubeFile = "../models/missing-cube.obj";
    cylinderFile = "../models/missing-cylinder.obj";
    coneFile = "../models/missing-cone.obj";
    torusFile = "../models/missing-torus.obj";
    testing::internal::CaptureStdout();
    build_geometry();
    std::string out = testing::internal::GetCapturedStdout();
    cubeFile = saved[0];
    cylinderFile = saved[1];
    coneFile = saved[2];
    torusFile = saved[3];
    EXPECT_EQ(getchar(), EOF);
    std::remove(input);

    size_t fails = 0;
    for (size_t at = out.find("Impossible to open the file"); at != std::string::npos;
         at = out.find("Impossible to open the file", at + 1))
        ++fails;
    EXPECT_EQ(fails, 4u) << out;

    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(numVertices[i], 0);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(buffer_size(ObjBuffers[i][s]), 0) << "object " << i << " slot " << s;
    }
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(buffer_size(ColorBuffers[c]), 0) << "colour buffer " << c;

    // The rest of start-up, then one frame of each view: nothing but the white background.
    ASSERT_NE(start_up_renderer(gl_window()), 0u);
    for (int view : {0, 1}) {
        SCOPED_TRACE("proj " + std::to_string(view));
        proj = view;
        display();
        Frame f = read_frame(ww, hh);
        size_t other = 0;
        for (size_t i = 0; i < f.rgba.size(); ++i)
            if (f.rgba[i] != 255)
                ++other;
        EXPECT_EQ(other, 0u);
    }
    proj = 0;
}

} // namespace
