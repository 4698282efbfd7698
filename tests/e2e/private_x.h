// A private Xvfb on a display number of its own, stopped with its owner.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/temp_dir.h"

// A private X server, so that focus, keys and screenshots belong to this test alone.
class PrivateX {
public:
    PrivateX();
    ~PrivateX() { stop(); }
    const std::string& display() const { return display_; }
    std::string log() const;

private:
    void start(const std::string& display);
    void stop();

    TempDir logs_{"yardloop-e2e-xvfb"};
    pid_t pid_ = -1;
    std::string display_, log_;
};
