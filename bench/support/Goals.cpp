/*
 * Judges benchmark figures against goals and gathers the verdicts into one label; references sit
 * in a process-wide map, so a reference must be recorded before fasterThan reads it.
 */
#include "Goals.h"

#include <cstdio>
#include <map>

namespace {
std::map<std::string, double>& references() {
    static std::map<std::string, double> figures;
    return figures;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}
} // namespace

void Goals::recordReference(const std::string& name, double value) {
    references()[name] = value;
}

void Goals::fasterThan(benchmark::State& state, const std::string& reference, double own,
                       double factor) {
    const auto found = references().find(reference);
    // A missing reference or a non-positive own figure is reported as missed, before the division
    // below.
    if (found == references().end() || own <= 0) {
        add(">= " + number(factor) + "x " + reference + " (not run)", false);
        return;
    }
    // Reference over own: 40 us against 8 us gives 5x, which is met for a factor of 4.
    const double ratio = found->second / own;
    state.counters["x_" + reference] = ratio;
    add(">= " + number(factor) + "x " + reference + " (" + number(ratio) + "x)", ratio >= factor);
}

void Goals::atMost(const std::string& what, double value, double limit, const char* unit) {
    add(what + " <= " + number(limit) + " " + unit + " (" + number(value) + ")", value <= limit);
}

void Goals::add(const std::string& text, bool met) {
    _text += (_text.empty() ? "goal: " : ", ") + text + (met ? " met" : " MISSED");
}

void Goals::label(benchmark::State& state) const {
    state.SetLabel(_text);
}
