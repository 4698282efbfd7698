// One load of each model file named on the command line, as the program's start-up does: for timing
// the shipped models' loads in fresh processes.
#include <cstdio>
#include <vector>

#include <glm/glm.hpp>

#include "common/objloader.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr,
                "usage: model_loads FILE...   loadOBJ on each file, its messages on standard output\n");
        return 2;
    }
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<glm::vec4> positions;
        std::vector<glm::vec2> uvs;
        std::vector<glm::vec3> normals;
        failed += !loadOBJ(argv[i], positions, uvs, normals);
    }
    return failed == 0 ? 0 : 1;
}
