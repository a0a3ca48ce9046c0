// The cost of node transforms when every node moves each frame: 10,000 children of one turned
// and scaled parent get a new position, then the parent is visited (nothing is drawn). The
// reference in the same run does the same work the literal way: each child's world transform as
// the full 4 x 4 product of its parent's and its own.
#include "AllocationCounter.h"
#include "cocos2d.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
using namespace cocos2d;

constexpr int kNodes = 10000;

class MovingNodes {
public:
    MovingNodes() {
        _parent = Node::create();
        _parent->retain();
        _parent->setPosition(300, 200);
        _parent->setRotation(15);
        _parent->setScale(1.5f);
        for (int i = 0; i < kNodes; ++i) {
            Node* child = Node::create();
            child->setContentSize(Size(8, 16));
            child->setAnchorPoint(Vec2(0.5f, 0.5f));
            _parent->addChild(child);
            _children.push_back(child);
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    ~MovingNodes() { _parent->release(); }

    void move() {
        ++_tick;
        for (size_t i = 0; i < _children.size(); ++i)
            _children[i]->setPosition(static_cast<float>((i * 37 + _tick) % 1920),
                                      static_cast<float>(i % 1080));
    }

    Node* parent() const { return _parent; }
    const std::vector<Node*>& children() const { return _children; }

private:
    Node* _parent = nullptr;
    std::vector<Node*> _children;
    size_t _tick = 0;
};

void BM_MovingNodesVisit(benchmark::State& state) {
    MovingNodes nodes;
    Renderer renderer;
    nodes.move();
    nodes.parent()->visit(&renderer, Mat4::IDENTITY, 0);
    const long before = allocationCount();
    for (auto _ : state) {
        nodes.move();
        nodes.parent()->visit(&renderer, Mat4::IDENTITY, 0);
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MovingNodesVisit)->Unit(benchmark::kMicrosecond);

// Reference: the same moves, then each world transform as a full product.
void BM_MovingNodesLiteralProduct(benchmark::State& state) {
    MovingNodes nodes;
    std::vector<Mat4> world(kNodes);
    for (auto _ : state) {
        nodes.move();
        const Mat4 parent = nodes.parent()->getNodeToParentTransform();
        for (size_t i = 0; i < world.size(); ++i)
            world[i] = parent * nodes.children()[i]->getNodeToParentTransform();
        benchmark::DoNotOptimize(world.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MovingNodesLiteralProduct)->Unit(benchmark::kMicrosecond);

} // namespace
