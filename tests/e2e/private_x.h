// A private Xvfb on a display number of its own, stopped with its owner.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

// A private X server, so that focus, keys and screenshots belong to this test alone.
class PrivateX {
public:
    // The server's own options (-extension GLX, say) go after the ones it always has.
    explicit PrivateX(const std::vector<std::string>& options = {});
    ~PrivateX() { stop(); }
    const std::string& display() const { return display_; }
    std::string log() const;

private:
    void start(const std::string& display, const std::vector<std::string>& options);
    void stop();

    TempDir logs_{"yardloop-e2e-xvfb"};
    pid_t pid_ = -1;
    std::string display_, log_;
};
