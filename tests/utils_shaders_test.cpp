// Shader program loader on a real context: success, and each failure with its message and leftovers.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/utils.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace {

const char* const kVert = "#version 410 core\nin vec4 vPosition;\nvoid main() { gl_Position = vPosition; }\n";
const char* const kFrag = "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

// Every program and shader object alive in the context, by name. Names are handed out from
// the bottom, so the first few hundred cover everything a test binary makes.
struct Objects {
    std::set<GLuint> programs;
    std::set<GLuint> shaders;
};

// Asks OpenGL about each name from 1 to 399. Programs and shaders draw on one set of names, so a
// name lands in at most one of the two sets. A shader flagged for deletion still counts as alive
// while a program holds it, and the tests of the sweep depend on that.
Objects live_objects()
{
    Objects o;
    for (GLuint n = 1; n < 400; ++n) {
        if (glIsProgram(n))
            o.programs.insert(n);
        if (glIsShader(n))
            o.shaders.insert(n);
    }
    return o;
}

// The names in after that are not in before: {1, 2} and {2, 5, 6} give {5, 6}, and the vanished 1
// is not reported. std::set_difference needs sorted ranges, which std::set provides.
std::set<GLuint> added(const std::set<GLuint>& before, const std::set<GLuint>& after)
{
    std::set<GLuint> d;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(d, d.end()));
    return d;
}

// One call of the loader: its result, what it wrote to standard error and the objects it left.
struct Load {
    GLuint result = 0;
    std::string err;
    std::set<GLuint> new_programs;
    std::set<GLuint> new_shaders;
};

// Snapshots taken on both sides of the call give the leftovers by difference, so objects a test
// made earlier do not count. The loader gets the caller's own array, and a test can read the
// shader fields afterwards to see what was written there. The caller has to delete what is left.
Load load(ShaderEntry* list)
{
    Objects before = live_objects();
    Load l;
    testing::internal::CaptureStderr();
    l.result = LoadShaders(list);
    l.err = testing::internal::GetCapturedStderr();
    Objects after = live_objects();
    l.new_programs = added(before.programs, after.programs);
    l.new_shaders = added(before.shaders, after.shaders);
    return l;
}

// OpenGL's log length counts the closing null and is 0 when there is no log, so at least one byte
// is kept for the call to write to. Returning through c_str() cuts the string at the null: a
// length of 12 gives 11 characters, which is the form the loader's message is compared with.
std::string shader_log(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
    return log.c_str();
}

std::string program_log(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
    return log.c_str();
}

// The -1 is neither GL_TRUE nor GL_FALSE, so a query that fails and writes nothing cannot pass for
// an answer.
GLint shader_param(GLuint shader, GLenum what)
{
    GLint v = -1;
    glGetShaderiv(shader, what, &v);
    return v;
}

std::vector<GLuint> attached(GLuint program)
{
    GLuint names[8] = {};
    GLsizei count = 0;
    glGetAttachedShaders(program, 8, &count, names);
    return std::vector<GLuint>(names, names + count);
}

// GoogleTest builds a new fixture for each test, so each has its own folder with the two good
// sources, removed when the fixture goes. A failed ASSERT in SetUp keeps the test body from
// running. TearDown wants no OpenGL error pending, so a test that provokes one has to read it off
// first.
class LoadShadersTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NE(gl_window(), nullptr); }
    void SetUp() override
    {
        ASSERT_NE(gl_window(), nullptr) << "no OpenGL 4.1 core context";
        vert_ = dir_.write("ok.vert", kVert);
        frag_ = dir_.write("ok.frag", kFrag);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    TempDir dir_{"yardloop-shaders"};
    std::string vert_, frag_;
};

TEST_F(LoadShadersTest, NullListReturnsZeroAndMakesNothing)
{
    Load l = load(nullptr);
    EXPECT_EQ(l.result, 0u);
    EXPECT_EQ(l.err, "");
    EXPECT_TRUE(l.new_programs.empty());
    EXPECT_TRUE(l.new_shaders.empty());
    // The next name handed out is the one that follows a program made just before.
    GLuint a = glCreateProgram();
    // load() compares only before and after, and would miss an object made and deleted within the
    // call. Such an object would use up a name: if a is 7, b has to be 8.
    LoadShaders(nullptr);
    GLuint b = glCreateProgram();
    EXPECT_EQ(b, a + 1);
    glDeleteProgram(a);
    glDeleteProgram(b);
}

TEST_F(LoadShadersTest, ShippedShadersLinkAndMeetTheirContract)
{
    // The paths are relative, so the test has to run in a folder directly beneath the one with the
    // shaders. The GL_NONE entry ends the list.
    ShaderEntry list[] = {{GL_VERTEX_SHADER, "../default.vert", 0},
                          {GL_FRAGMENT_SHADER, "../default.frag", 0},
                          {GL_NONE, nullptr, 0}};
    Load l = load(list);
    ASSERT_NE(l.result, 0u) << l.err;
    EXPECT_EQ(l.err, "");
    EXPECT_EQ(list[0].shader, 0u);
    EXPECT_EQ(list[1].shader, 0u);
    EXPECT_EQ(l.new_programs, std::set<GLuint>{l.result});

    GLint linked = GL_FALSE;
    glGetProgramiv(l.result, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // Both shaders stay attached, only flagged for deletion.
    std::vector<GLuint> shaders = attached(l.result);
    ASSERT_EQ(shaders.size(), 2u);
    for (GLuint s : shaders)
        EXPECT_EQ(shader_param(s, GL_DELETE_STATUS), GL_TRUE) << "shader " << s;

    // Two vec4 inputs and three mat4 uniforms, by name.
    for (const char* name : {"vPosition", "vColor"}) {
        // A location is not the index that glGetActiveAttrib takes, so the type is found by going
        // through the active inputs and comparing names.
        GLint loc = glGetAttribLocation(l.result, name);
        ASSERT_GE(loc, 0) << name;
        GLint size = 0;
        GLenum type = 0;
        char got[64] = {};
        GLint count = 0;
        glGetProgramiv(l.result, GL_ACTIVE_ATTRIBUTES, &count);
        bool found = false;
        for (GLint i = 0; i < count; ++i) {
            glGetActiveAttrib(l.result, static_cast<GLuint>(i), sizeof got, nullptr, &size, &type, got);
            if (std::string(got) == name) {
                found = true;
                EXPECT_EQ(type, static_cast<GLenum>(GL_FLOAT_VEC4)) << name;
            }
        }
        EXPECT_TRUE(found) << name;
    }
    for (const char* name : {"proj_matrix", "camera_matrix", "model_matrix"}) {
        GLint loc = glGetUniformLocation(l.result, name);
        ASSERT_GE(loc, 0) << name;
        GLuint index = GL_INVALID_INDEX;
        glGetUniformIndices(l.result, 1, &name, &index);
        ASSERT_NE(index, GL_INVALID_INDEX) << name;
        GLint type = 0;
        glGetActiveUniformsiv(l.result, 1, &index, GL_UNIFORM_TYPE, &type);
        EXPECT_EQ(type, GL_FLOAT_MAT4) << name;
    }
    glDeleteProgram(l.result);
}

TEST_F(LoadShadersTest, UnreadableSecondFileSweepsBothShadersSilently)
{
    std::string missing = dir_.path() + "/missing.frag";
    ShaderEntry list[] = {{GL_VERTEX_SHADER, vert_.c_str(), 0},
                          {GL_FRAGMENT_SHADER, missing.c_str(), 0},
                          {GL_NONE, nullptr, 0}};
    Load l = load(list);
    EXPECT_EQ(l.result, 0u);
    EXPECT_EQ(l.err, "");
    EXPECT_EQ(list[0].shader, 0u);
    EXPECT_EQ(list[1].shader, 0u);

    // The program stays; the first shader, attached to it, is only flagged; the second is gone.
    ASSERT_EQ(l.new_programs.size(), 1u);
    GLuint program = *l.new_programs.begin();
    std::vector<GLuint> shaders = attached(program);
    ASSERT_EQ(shaders.size(), 1u);
    EXPECT_EQ(shader_param(shaders[0], GL_SHADER_TYPE), GL_VERTEX_SHADER);
    EXPECT_EQ(shader_param(shaders[0], GL_DELETE_STATUS), GL_TRUE);
    EXPECT_EQ(l.new_shaders, std::set<GLuint>{shaders[0]});
    glDeleteProgram(program);
    // The flagged shader lived only through its attachment; deleting the program detaches it, and
    // it goes too.
    EXPECT_FALSE(glIsShader(shaders[0]));
}

TEST_F(LoadShadersTest, UnreadableFirstFileLeavesNoShader)
{
    std::string missing = dir_.path() + "/missing.vert";
    ShaderEntry list[] = {{GL_VERTEX_SHADER, missing.c_str(), 0},
                          {GL_FRAGMENT_SHADER, frag_.c_str(), 0},
                          {GL_NONE, nullptr, 0}};
    Load l = load(list);
    EXPECT_EQ(l.result, 0u);
    EXPECT_EQ(l.err, "");
    EXPECT_EQ(list[0].shader, 0u);
    EXPECT_EQ(list[1].shader, 0u);
    // An attached shader would still be found here, even when flagged. None is, so deleting the
    // program is the whole clean-up.
    EXPECT_TRUE(l.new_shaders.empty());
    ASSERT_EQ(l.new_programs.size(), 1u);
    glDeleteProgram(*l.new_programs.begin());
}

TEST_F(LoadShadersTest, CompileFailureNamesThePathAndKeepsEverything)
{
    std::string bad =
        dir_.write("bad.frag", "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0) }\n");
    ShaderEntry list[] = {
        {GL_VERTEX_SHADER, vert_.c_str(), 0}, {GL_FRAGMENT_SHADER, bad.c_str(), 0}, {GL_NONE, nullptr, 0}};
    Load l = load(list);
    EXPECT_EQ(l.result, 0u);
    // After a failed compile the list keeps the shader names, unlike after an unreadable file or a
    // failed link, where they are set to 0. The test needs them to read the log and to delete the
    // shaders.
    ASSERT_NE(list[0].shader, 0u);
    ASSERT_NE(list[1].shader, 0u);
    std::string log = shader_log(list[1].shader);
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(l.err, "Shader compilation failed:(" + bad + ") " + log + "\n");

    // Nothing is deleted: both shaders and the program stay, the first one attached.
    EXPECT_EQ(l.new_shaders, (std::set<GLuint>{list[0].shader, list[1].shader}));
    EXPECT_EQ(shader_param(list[0].shader, GL_DELETE_STATUS), GL_FALSE);
    EXPECT_EQ(shader_param(list[1].shader, GL_DELETE_STATUS), GL_FALSE);
    EXPECT_EQ(shader_param(list[1].shader, GL_COMPILE_STATUS), GL_FALSE);
    ASSERT_EQ(l.new_programs.size(), 1u);
    GLuint program = *l.new_programs.begin();
    EXPECT_EQ(attached(program), std::vector<GLuint>{list[0].shader});
    glDeleteProgram(program);
    glDeleteShader(list[0].shader);
    glDeleteShader(list[1].shader);
}

// Three ways to fail at link time, each with both shaders compiled.
struct LinkCase {
    const char* name;
    const char* vert;
    // Null stands for a second vertex shader, taken from vert_, in place of a fragment shader.
    const char* frag;
};

TEST_F(LoadShadersTest, LinkFailureWritesTheProgramLogAfterTheSweep)
{
    // Each source compiles by itself, and the fault shows only when the stages meet: v leaves one
    // as vec3 and enters the other as vec4, no main is there, or two are.
    const LinkCase cases[] = {
        {"stages disagree on a varying's type",
         "#version 410 core\nin vec4 vPosition;\nout vec3 v;\nvoid main() { v = vPosition.xyz; gl_Position = "
         "vPosition; }\n",
         "#version 410 core\nin vec4 v;\nout vec4 c;\nvoid main() { c = v; }\n"},
        {"vertex shader without main", "#version 410 core\nvec4 f() { return vec4(0.0); }\n", kFrag},
        {"main defined twice", kVert, nullptr},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.frag == nullptr && CurrentContextIsEs()) {
            // OpenGL ES refuses a second shader of one stage at attach, before any link.
            printf("%s: left out on OpenGL ES, which attaches one shader of each stage alone\n", c.name);
            continue;
        }
        std::string v = dir_.write("link.vert", c.vert);
        ShaderEntry list[] = {
            {GL_VERTEX_SHADER, v.c_str(), 0}, {GL_FRAGMENT_SHADER, frag_.c_str(), 0}, {GL_NONE, nullptr, 0}};
        // Declared outside the branch because list[1].path points into it, and load() needs the
        // path after the branch has ended.
        std::string f;
        if (c.frag == nullptr) {
            // Two vertex shaders, both with a main.
            list[1].type = GL_VERTEX_SHADER;
            list[1].path = vert_.c_str();
        } else {
            f = dir_.write("link.frag", c.frag);
            list[1].path = f.c_str();
        }
        Load l = load(list);
        EXPECT_EQ(l.result, 0u);
        EXPECT_EQ(list[0].shader, 0u);
        EXPECT_EQ(list[1].shader, 0u);
        ASSERT_EQ(l.new_programs.size(), 1u);
        GLuint program = *l.new_programs.begin();
        GLint linked = GL_TRUE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_FALSE);
        // The failed program is left alive by the loader, so its log can be read again here and
        // compared with the message; this has to come before glDeleteProgram.
        std::string log = program_log(program);
        EXPECT_FALSE(log.empty());
        EXPECT_EQ(l.err, "Shader linking failed: " + log + "\n");
        // The sweep ran before the message: both shaders are only flagged, still attached.
        std::vector<GLuint> shaders = attached(program);
        EXPECT_EQ(shaders.size(), 2u);
        for (GLuint s : shaders)
            EXPECT_EQ(shader_param(s, GL_DELETE_STATUS), GL_TRUE);
        glDeleteProgram(program);
    }
}

// The driver's own verdict on an empty source decides which failure is expected. Either way the
// loader returns 0; only the stage it stops at, compile or link, differs.
TEST_F(LoadShadersTest, EmptyFileIsAnEmptySourceJudgedByOpenGL)
{
    // What OpenGL says of an empty vertex shader, asked directly.
    GLuint probe = glCreateShader(GL_VERTEX_SHADER);
    const char* empty = "";
    glShaderSource(probe, 1, &empty, nullptr);
    glCompileShader(probe);
    GLint ok = shader_param(probe, GL_COMPILE_STATUS);
    std::string probe_log = shader_log(probe);
    glDeleteShader(probe);

    std::string path = dir_.write("empty.vert", "");
    ShaderEntry list[] = {
        {GL_VERTEX_SHADER, path.c_str(), 0}, {GL_FRAGMENT_SHADER, frag_.c_str(), 0}, {GL_NONE, nullptr, 0}};
    Load l = load(list);
    EXPECT_EQ(l.result, 0u);
    if (ok == GL_FALSE) {
        EXPECT_EQ(l.err, "Shader compilation failed:(" + path + ") " + probe_log + "\n");
        ASSERT_NE(list[0].shader, 0u);
        EXPECT_EQ(shader_log(list[0].shader), probe_log);
        glDeleteShader(list[0].shader);
    } else {
        // An empty shader that compiles has no main, so the program cannot link.
        EXPECT_EQ(l.err.rfind("Shader linking failed: ", 0), 0u) << l.err;
    }
    for (GLuint p : l.new_programs)
        glDeleteProgram(p);
}

TEST_F(LoadShadersTest, CompileFailureWithoutLogWritesAnEmptyLogText)
{
    // A stage OpenGL does not know makes no shader: no status and no log length can be had,
    // so the failure reports a log of 0 characters.
    ShaderEntry list[] = {{0x1234, vert_.c_str(), 0}, {GL_NONE, nullptr, 0}};
    Load l = load(list);
    // glCreateShader refuses the stage with this error and returns 0; calls made on that 0 may add
    // others, which the loop below reads off so that TearDown finds none.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_EQ(l.result, 0u);
    EXPECT_EQ(list[0].shader, 0u);
    EXPECT_EQ(l.err, "Shader compilation failed:(" + vert_ + ") \n");
    for (GLuint p : l.new_programs)
        glDeleteProgram(p);
}

} // namespace

// --- the shader source for OpenGL ES 3.0 (the web build's WebGL 2) ---

TEST(EsShaderSource, ReplacesALeadingVersionLineAndNothingElse)
{
    const std::string header = "#version 300 es\nprecision highp float;\n#line 2\n";
    // The version line goes together with its line end, "\r\n" included, while later line ends
    // stay as they are. A source that does not begin with #version at its first character comes
    // back unchanged.
    const struct {
        const char* what;
        std::string source, expected;
    } cases[] = {
        {"the shipped form", "#version 410 core\nin vec4 c;\n", header + "in vec4 c;\n"},
        {"CRLF line ends", "#version 410 core\r\nin vec4 c;\r\n", header + "in vec4 c;\r\n"},
        {"a version line alone, without its end", "#version 410 core", header},
        {"a comment before the version line", "// x\n#version 410 core\n", "// x\n#version 410 core\n"},
        {"a version line after white space", " #version 410 core\n", " #version 410 core\n"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EsShaderSource(c.source), c.expected) << c.what;
}

// Compiled as OpenGL ES 3.0 (the desktop context takes ES 3.0 shaders too), the rewritten shipped
// shaders link, and an error on the file's third line is reported on line 3.
TEST_F(LoadShadersTest, EsSourcesOfTheShippedShadersCompileAndKeepTheirLineNumbers)
{
    // Returns the shader, or 0 after deleting one that failed, so the caller has nothing to delete
    // then. The log is copied first, since it goes with the shader.
    const auto compile = [](GLenum type, const std::string& source, std::string* log) {
        GLuint shader = glCreateShader(type);
        const GLchar* text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (log)
            *log = shader_log(shader);
        return ok ? shader : (glDeleteShader(shader), 0u);
    };
    const char* const files[] = {"../default.vert", "../default.frag"};
    const GLenum types[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    GLuint program = glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        std::string log;
        GLuint shader = compile(types[i], EsShaderSource(read_file(files[i])), &log);
        ASSERT_NE(shader, 0u) << files[i] << ": " << log;
        glAttachShader(program, shader);
        // Only flags the shader: the attachment keeps it alive for the link, and it goes with the
        // program.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << program_log(program);
    glDeleteProgram(program);

    std::string log;
    EXPECT_EQ(compile(GL_FRAGMENT_SHADER,
                      EsShaderSource("#version 410 core\nout vec4 c;\nvoid main() { c = x; }\n"), &log),
              0u);
    EXPECT_NE(log.find("0:3("), std::string::npos) << log;
}
