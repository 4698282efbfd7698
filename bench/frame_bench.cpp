// Frame cost: the program's own frame on a hidden 640x480 window against a clear-and-swap frame.
#include <cstdio>

#include <benchmark/benchmark.h>

#include "app.h"
#include "bench/relative_report.h"
#include "state.h"
#include "tests/support/gl_context.h"

namespace {

// The program's own start-up, then a check that there is a scene to measure.
bool start_scene_checked(GLFWwindow* window)
{
    start_scene(window);

    // A bench of an empty scene would measure nothing: say what is missing.
    bool ok = true;
    if (default_program == 0) {
        fprintf(stderr, "frame_bench: the shader program did not build from %s and %s\n",
                default_vertex_shader, default_frag_shader);
        ok = false;
    }
    const char* files[4] = {cubeFile, cylinderFile, coneFile, torusFile};
    for (int i = 0; i < 4; ++i) {
        if (numVertices[i] == 0) {
            fprintf(stderr, "frame_bench: no vertices from %s\n", files[i]);
            ok = false;
        }
    }
    return ok;
}

// The baseline: the same window cleared and presented, nothing drawn.
void clear_and_swap(GLFWwindow* window)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glfwSwapBuffers(window);
}

// Frames of one kind; the pipeline is drained before the first, so none of another kind is counted.
void register_frames(const char* name, void (*frame)(GLFWwindow*), GLFWwindow* window)
{
    benchmark::RegisterBenchmark(name,
                                 [frame, window](benchmark::State& state) {
                                     glFinish();
                                     for (auto _ : state)
                                         frame(window);
                                     state.SetItemsProcessed(state.iterations());
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    // The program's window, hidden, as the tests open it.
    GLFWwindow* window = gl_window();
    if (!window) {
        glfwTerminate();
        return 1;
    }
    glfwSwapInterval(0);
    if (!start_scene_checked(window)) {
        glfwTerminate();
        return 1;
    }
    printf("frame bench: %dx%d hidden window\n", ww, hh);

    register_frames("run_frame", run_frame, window);
    register_frames("clear_and_swap", clear_and_swap, window);
    int status =
        run_relative_to("clear_and_swap",
                        {"--benchmark_repetitions=9", "--benchmark_report_aggregates_only=true",
                         "--benchmark_enable_random_interleaving=true", "--benchmark_min_warmup_time=0.2"},
                        argc, argv);
    glfwTerminate();
    return status;
}
