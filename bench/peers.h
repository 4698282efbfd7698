// The peer readers, fast_obj and rapidobj, built into the benchmark only when their headers are found.
#pragma once

#include <vector>

#include "bench/readers.h"

// Those whose headers the build found (YARDLOOP_PEERS_DIR), each its parse and then every corner
// expanded into the lists as its user has to; none when no header was found.
std::vector<Reader> peer_readers();
