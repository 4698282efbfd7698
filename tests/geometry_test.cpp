// Mesh and colour buffers on a real context: counts, sizes, slot contents, and start-up without models.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/objloader.h"
#include "geometry.h"
#include "state.h"
#include "app.h"
#include "tests/support/gl_context.h"
#include "tests/support/floats.h"
#include "tests/support/models.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace {

GLint64 buffer_size(GLuint buffer)
{
    GLint64 size = -1;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    return size;
}

// The buffer's floats, read through a mapping, which OpenGL ES 3.0 has as well as the desktop.
std::vector<float> buffer_floats(GLuint buffer)
{
    std::vector<float> f(static_cast<size_t>(buffer_size(buffer)) / sizeof(float));
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(f.size() * sizeof(float));
    if (bytes == 0)
        return f;
    const void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, bytes, GL_MAP_READ_BIT);
    if (mapped)
        memcpy(f.data(), mapped, static_cast<size_t>(bytes));
    EXPECT_NE(mapped, nullptr) << "buffer " << buffer << " cannot be mapped";
    EXPECT_EQ(glUnmapBuffer(GL_ARRAY_BUFFER), GL_TRUE);
    return f;
}

// The model files as the program names them, relative to the build folder, by object index.
std::string model_file(int object)
{
    return std::string("../models/") + model_files[object];
}

// Each colour buffer by name: the object it is drawn with (which sizes it) and the colour it holds.
struct ColourRow {
    const char* piece;
    int object;
    glm::vec4 colour;
};
const ColourRow kColours[NUM_COLOR_BUFFERS] = {
    {"ties", CUBE, ties_color},           {"rails", CUBE, rail_color},
    {"body", CUBE, body_color},           {"cab", CUBE, eng_color},
    {"stack", CYLINDER, stack_color},     {"funnel", CONE, stack_color},
    {"rims", TORUS, wheel_color},         {"spokes", CUBE, wheel_color},
    {"bottom block", CUBE, bottom_color}, {"middle block", CUBE, middle_color},
    {"top block", CUBE, top_color},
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
    for (int i = 0; i < NUM_OBJECTS; ++i) {
        at = out.find("Loading OBJ file " + model_file(i) + "...\n", at);
        EXPECT_NE(at, std::string::npos) << model_file(i) << " not loaded in order; output:\n" << out;
    }

    // After start-up the last model's vertex array and the last colour buffer stay bound.
    GLint vao = -1, array_buffer = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
    EXPECT_EQ(static_cast<GLuint>(vao), VAOs[3]);
    EXPECT_EQ(static_cast<GLuint>(array_buffer), ColorBuffers[10]);

    EXPECT_EQ(numVertices[0], 36);
    for (int i = 0; i < NUM_OBJECTS; ++i) {
        SCOPED_TRACE(model_file(i));
        EXPECT_TRUE(glIsVertexArray(VAOs[i]));
        const int n = numVertices[i];
        EXPECT_EQ(n, 3 * face_records(model_file(i)));
        EXPECT_GT(n, 0);
        EXPECT_EQ(buffer_size(ObjBuffers[i][POSITIONS]), 16 * n);
        EXPECT_EQ(buffer_size(ObjBuffers[i][NORMALS]), 12 * n);
        EXPECT_EQ(buffer_size(ObjBuffers[i][TEXCOORDS]), 8 * n);

        // Positions in slot 0, normals in slot 1, texture coordinates in slot 2, exactly as read.
        std::vector<glm::vec4> positions;
        std::vector<glm::vec2> uvs;
        std::vector<glm::vec3> normals;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(loadOBJ(model_file(i).c_str(), positions, uvs, normals));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(buffer_floats(ObjBuffers[i][POSITIONS]), floats(positions));
        EXPECT_EQ(buffer_floats(ObjBuffers[i][NORMALS]), floats(normals));
        EXPECT_EQ(buffer_floats(ObjBuffers[i][TEXCOORDS]), floats(uvs));
    }
    // The cube's buffers, by the byte.
    EXPECT_EQ(buffer_size(ObjBuffers[CUBE][POSITIONS]), 576);
    EXPECT_EQ(buffer_size(ObjBuffers[CUBE][NORMALS]), 432);
    EXPECT_EQ(buffer_size(ObjBuffers[CUBE][TEXCOORDS]), 288);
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
    for (int c = 0; c < NUM_COLOR_BUFFERS; ++c) {
        SCOPED_TRACE(std::string("colour buffer of the ") + kColours[c].piece);
        const int n = numVertices[kColours[c].object];
        EXPECT_EQ(buffer_size(ColorBuffers[c]), 16 * n);
        std::vector<float> want;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 4; ++k)
                want.push_back(kColours[c].colour[k]);
        EXPECT_EQ(buffer_floats(ColorBuffers[c]), want);
    }
    for (int c : {TIES, RAILS, BODY, CAB, SPOKES, BOTTOM_BLOCK, MIDDLE_BLOCK, TOP_BLOCK})
        EXPECT_EQ(buffer_size(ColorBuffers[c]), 576) << "colour buffer of the " << kColours[c].piece;
}

TEST_F(BuffersTest, WithEveryModelMissingStartUpCompletesAndTheFrameIsBlank)
{
    // A run folder whose parent holds the shaders but no models folder.
    TempDir root("yardloop-nomodels");
    root.write("default.vert", read_file("../default.vert"));
    root.write("default.frag", read_file("../default.frag"));
    const std::string run = root.path() + "/run";
    ASSERT_TRUE(std::filesystem::create_directory(run)) << run;

    // The reader waits for one character per missing file: give it four and see them all taken.
    const std::string input = root.write("stdin", "xxxx");
    ASSERT_NE(freopen(input.c_str(), "r", stdin), nullptr);

    // The program's whole start-up, run from there.
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(run);
    testing::internal::CaptureStdout();
    start_scene(gl_window());
    std::string out = testing::internal::GetCapturedStdout();
    std::filesystem::current_path(here);
    EXPECT_EQ(getchar(), EOF);
#ifdef _WIN32
    ASSERT_NE(freopen("NUL", "r", stdin), nullptr);
#else
    ASSERT_NE(freopen("/dev/null", "r", stdin), nullptr);
#endif

    size_t fails = 0;
    for (size_t at = out.find("Impossible to open the file"); at != std::string::npos;
         at = out.find("Impossible to open the file", at + 1))
        ++fails;
    EXPECT_EQ(fails, 4u) << out;

    for (int i = 0; i < NUM_OBJECTS; ++i) {
        EXPECT_EQ(numVertices[i], 0);
        for (int s = 0; s < NUM_MESH_BUFFERS; ++s)
            EXPECT_EQ(buffer_size(ObjBuffers[i][s]), 0) << "object " << i << " slot " << s;
    }
    for (int c = 0; c < NUM_COLOR_BUFFERS; ++c)
        EXPECT_EQ(buffer_size(ColorBuffers[c]), 0) << "colour buffer of the " << kColours[c].piece;

    // The shaders were found: each view's frame shows nothing but the white background.
    ASSERT_NE(default_program, 0u);
    for (int view : {ORBIT_VIEW, RIDING_VIEW}) {
        SCOPED_TRACE(view == ORBIT_VIEW ? "orbit view" : "riding view");
        proj = view;
        display();
        Frame f = read_frame(ww, hh);
        size_t other = 0;
        for (size_t i = 0; i < f.rgba.size(); ++i)
            if (f.rgba[i] != 255)
                ++other;
        EXPECT_EQ(other, 0u);
    }
    proj = ORBIT_VIEW;
}

} // namespace
