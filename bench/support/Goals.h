#pragma once

#include <benchmark/benchmark.h>

#include <string>

// The goals of a benchmark, printed in its label beside the figures: ratios against a
// reference that ran earlier in the same process (register it first), and absolute limits.
class Goals {
public:
    // Keeps a reference's figure (seconds per frame, say) for the benchmarks that follow.
    static void recordReference(const std::string& name, double value);

    // own must be at most the reference's figure divided by factor; the ratio also becomes the
    // counter "x_<reference>". Without the reference (filtered out) it says so.
    void fasterThan(benchmark::State& state, const std::string& reference, double own,
                    double factor);
    // value must be at most limit; unit follows both numbers.
    void atMost(const std::string& what, double value, double limit, const char* unit);

    // "goal: >= 4x literal (5.1x) met, mean <= 10 us (8.2) met".
    void label(benchmark::State& state) const;

private:
    void add(const std::string& text, bool met);

    std::string _text;
};
