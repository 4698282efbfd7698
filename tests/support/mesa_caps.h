// Mesa's driver capped as a board's driver is, for a child process's environment.
#pragma once

#include "tests/support/process.h"

// What Mesa's driver offers (null: as it is): desktop OpenGL, its GLSL, OpenGL ES.
struct Caps {
    const char* gl;
    const char* glsl;
    const char* gles;
};

// The environment that caps Mesa so. The shader cache is off, or a compile cached by an uncapped run
// would pass.
inline EnvChanges mesa(const Caps& caps)
{
    return {{"MESA_GL_VERSION_OVERRIDE", caps.gl},
            {"MESA_GLSL_VERSION_OVERRIDE", caps.glsl},
            {"MESA_GLES_VERSION_OVERRIDE", caps.gles},
            {"MESA_SHADER_CACHE_DISABLE", "true"}};
}
