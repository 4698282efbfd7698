// Frame cost: the real scene's loop body against a clear-and-swap loop on the same hidden window,
// then the heap allocations of each part of a frame over K and 2K frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app.h"
#include "bench/alloc_count.h"
#include "common/utils.h"
#include "geometry.h"
#include "render.h"
#include "shell.h"
#include "state.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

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
void baseline_frame(GLFWwindow* window)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glfwSwapBuffers(window);
}

// Milliseconds per frame of one batch; the pipeline is drained before and after.
double batch_ms(GLFWwindow* window, int frames, void (*frame)(GLFWwindow*))
{
    glFinish();
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < frames; ++i)
        frame(window);
    glFinish();
    return ms_since(t0) / frames;
}

// The three parts of a scene frame timed apart, in ms per frame over one batch.
struct Split {
    double display, poll, swap;
};

Split split_batch(GLFWwindow* window, int frames)
{
    Split s{0, 0, 0};
    glFinish();
    for (int i = 0; i < frames; ++i) {
        Clock::time_point t0 = Clock::now();
        display();
        s.display += ms_since(t0);
        t0 = Clock::now();
        glfwPollEvents();
        if (animate)
            animate_train(glfwGetTime());
        s.poll += ms_since(t0);
        t0 = Clock::now();
        glfwSwapBuffers(window);
        s.swap += ms_since(t0);
    }
    glFinish();
    s.display /= frames;
    s.poll /= frames;
    s.swap /= frames;
    return s;
}

// Allocations of each part of a frame, summed over a number of frames.
struct FrameAllocs {
    AllocCounts display, poll, swap, baseline;
};

void add(AllocCounts& sum, AllocCounts c)
{
    sum.all_threads += c.all_threads;
    sum.this_thread += c.this_thread;
    sum.own_code += c.own_code;
}

// The counter itself must see allocations made by this executable's code: two known ones.
AllocCounts known_allocs()
{
    alloc_count_start();
    void* volatile block = malloc(16);
    free(block);
    int* volatile object = new int(7);
    delete object;
    return alloc_count_stop();
}

FrameAllocs count_allocs(GLFWwindow* window, int frames)
{
    FrameAllocs a{};
    glFinish();
    for (int i = 0; i < frames; ++i) {
        alloc_count_start();
        display();
        add(a.display, alloc_count_stop());
        alloc_count_start();
        glfwPollEvents();
        if (animate)
            animate_train(glfwGetTime());
        add(a.poll, alloc_count_stop());
        alloc_count_start();
        glfwSwapBuffers(window);
        add(a.swap, alloc_count_stop());
    }
    glFinish();
    for (int i = 0; i < frames; ++i) {
        alloc_count_start();
        baseline_frame(window);
        add(a.baseline, alloc_count_stop());
    }
    glFinish();
    return a;
}

void print_allocs(const char* what, AllocCounts k, AllocCounts k2)
{
    printf("  %-36s %7llu %7llu %7llu   %7llu %7llu %7llu\n", what,
           static_cast<unsigned long long>(k.all_threads), static_cast<unsigned long long>(k.this_thread),
           static_cast<unsigned long long>(k.own_code), static_cast<unsigned long long>(k2.all_threads),
           static_cast<unsigned long long>(k2.this_thread), static_cast<unsigned long long>(k2.own_code));
}

int usage()
{
    fprintf(stderr, "usage: frame_bench [--frames N] [--batches B] [--visible]\n"
                    "  run from a build folder directly below the repository root\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int frames = 150;
    int batches = 11;
    bool visible = false;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--batches") && i + 1 < argc)
            batches = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--visible"))
            visible = true;
        else
            return usage();
    }
    if (frames < 1 || batches < 1)
        return usage();

    // The program's own window, hidden unless asked; hints set after glfwInit survive CreateWindow.
    if (!glfwInit()) {
        fprintf(stderr, "frame_bench: glfwInit failed (is DISPLAY set?)\n");
        return 1;
    }
    glfwWindowHint(GLFW_VISIBLE, visible ? GLFW_TRUE : GLFW_FALSE);
    GLFWwindow* window = CreateWindow("Yardloop 2022");
    if (!window) {
        fprintf(stderr, "frame_bench: no window could be opened\n");
        glfwTerminate();
        return 1;
    }
    printf("OpenGL window successfully created\n");
    glfwSwapInterval(0);
    if (!start_scene_checked(window)) {
        glfwTerminate();
        return 1;
    }

    // Warm up both loops (shader variants, buffers), then alternate batches of the two.
    batch_ms(window, frames, run_frame);
    batch_ms(window, frames, baseline_frame);
    std::vector<double> scene, base;
    for (int b = 0; b < batches; ++b) {
        scene.push_back(batch_ms(window, frames, run_frame));
        base.push_back(batch_ms(window, frames, baseline_frame));
    }
    double scene_ms = median(scene);
    double base_ms = median(base);

    std::vector<double> sd, sp, ss;
    for (int b = 0; b < batches; ++b) {
        Split s = split_batch(window, frames);
        sd.push_back(s.display);
        sp.push_back(s.poll);
        ss.push_back(s.swap);
    }

    printf("\nframe bench: %dx%d %s window, %d batches of %d frames, median of batches\n", ww, hh,
           visible ? "visible" : "hidden", batches, frames);
    printf("  scene     (display, poll, swap)  %8.4f ms/frame  (min %.4f, max %.4f)\n", scene_ms,
           *std::min_element(scene.begin(), scene.end()), *std::max_element(scene.begin(), scene.end()));
    printf("  baseline  (clear, swap)          %8.4f ms/frame  (min %.4f, max %.4f)\n", base_ms,
           *std::min_element(base.begin(), base.end()), *std::max_element(base.begin(), base.end()));
    std::vector<double> paired;
    for (int b = 0; b < batches; ++b)
        paired.push_back(scene[b] / base[b]);
    printf("  ratio scene / baseline           %8.2f   (median of the %d side-by-side batch pairs %.2f)\n",
           scene_ms / base_ms, batches, median(paired));
    printf("  scene split: display() %.4f ms, poll %.4f ms, swap %.4f ms\n", median(sd), median(sp),
           median(ss));

    // Heap allocations of each part over K and 2K frames: per-frame allocation grows with the count.
    if (alloc_count_available()) {
        int k = frames;
        FrameAllocs a1 = count_allocs(window, k);
        FrameAllocs a2 = count_allocs(window, 2 * k);
        AllocCounts known = known_allocs();
        printf("\nheap allocations over %d and %d frames (all threads, main thread, called from the\n"
               "program's own code; the counter saw %llu of 2 known allocations of its own code)\n",
               k, 2 * k, static_cast<unsigned long long>(known.own_code));
        printf("  %-36s %7s %7s %7s   %7s %7s %7s\n", "", "all", "main", "own", "all", "main", "own");
        print_allocs("scene: display()", a1.display, a2.display);
        print_allocs("scene: poll (+ animation step)", a1.poll, a2.poll);
        print_allocs("scene: glfwSwapBuffers()", a1.swap, a2.swap);
        print_allocs("baseline: clear + glfwSwapBuffers()", a1.baseline, a2.baseline);
    } else {
        printf("\nheap allocations: not counted in this build (sanitizer allocator)\n");
    }

    glfwTerminate();
    return 0;
}
