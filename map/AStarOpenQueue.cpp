#include "AStarOpenQueue.h"

namespace {

constexpr AStarOpenQueue::Entry kLast{~static_cast<unsigned __int128>(0)};

} // namespace

AStarOpenQueue::Entry AStarOpenQueue::pop() {
    Entry* nodes = heap.data();
    const Entry top = nodes[0];
    const size_t size = --count;
    const Entry moving = nodes[size];
    nodes[size] = kLast;
    // The hole goes down along the smaller children to the deepest level, then the last entry
    // rises from there: it usually belongs near the bottom. Every level above the deepest is
    // full, so the way down always has the same length. On the deepest level, kLast just past
    // the entries makes the parent of the last entry pick its only child, and a hole whose
    // children both lie past the entries stays where it is.
    size_t k = 0;
    if (size > 1) {
        const int depth = 63 - __builtin_clzll(size);
        for (int level = 1; level < depth; ++level) {
            const size_t child = 2 * k + 1 + before(nodes[2 * k + 2], nodes[2 * k + 1]);
            nodes[k] = nodes[child];
            k = child;
        }
        const size_t child = 2 * k + 1 + before(nodes[2 * k + 2], nodes[2 * k + 1]);
        const bool inside = child < size;
        nodes[k] = nodes[child];
        k = inside ? child : k;
    }
    rise(nodes, k, moving);
    return top;
}
