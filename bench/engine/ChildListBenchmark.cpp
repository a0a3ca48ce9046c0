// Removing every child of a node in random order, then one visit (which closes the holes),
// beside the plain vector model in the same run: the same removals as a search and an erase
// each, the way a child list without slots pays for them.
#include "Goals.h"
#include "cocos2d.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {
using namespace cocos2d;

// range(0) children, and the order in which they leave.
class Family {
public:
    explicit Family(int count) {
        for (int i = 0; i < count; ++i) {
            Node* child = Node::create();
            child->retain();
            children.push_back(child);
        }
        order = children;
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    ~Family() {
        for (Node* child : children)
            child->release();
    }

    std::vector<Node*> children;
    std::vector<Node*> order;
};

template <class Work> double timed(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

void BM_RemoveChildrenPlainVector(benchmark::State& state) {
    Family family(static_cast<int>(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        std::vector<Node*> list = family.children;
        const double seconds = timed([&] {
            for (Node* child : family.order)
                list.erase(std::find(list.begin(), list.end(), child));
        });
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.SetComplexityN(state.range(0));
    Goals::recordReference("vector_" + std::to_string(state.range(0)),
                           total / static_cast<double>(state.iterations()));
}

void BM_RemoveChildren(benchmark::State& state) {
    Family family(static_cast<int>(state.range(0)));
    Node* parent = Node::create();
    parent->retain();
    Renderer renderer;
    double total = 0;
    for (auto _ : state) {
        for (Node* child : family.children)
            parent->addChild(child);
        parent->visit(&renderer, Mat4::IDENTITY, 0);
        const double seconds = timed([&] {
            for (Node* child : family.order)
                parent->removeChild(child);
            parent->visit(&renderer, Mat4::IDENTITY, 0);
        });
        state.SetIterationTime(seconds);
        total += seconds;
    }
    parent->release();
    state.SetComplexityN(state.range(0));
    if (state.range(0) == 10000) {
        Goals goals;
        goals.fasterThan(state, "vector_10000", total / static_cast<double>(state.iterations()), 1);
        goals.label(state);
    }
}

} // namespace

// The model runs first: the child list is measured against it.
BENCHMARK(BM_RemoveChildrenPlainVector)
    ->Arg(2500)
    ->Arg(10000)
    ->UseManualTime()
    ->Complexity(benchmark::oNSquared)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoveChildren)
    ->Arg(2500)
    ->Arg(10000)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
