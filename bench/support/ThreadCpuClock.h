#pragma once

#include <ctime>

// CPU seconds the calling thread has used: what a frame costs whatever else the machine runs.
inline double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
