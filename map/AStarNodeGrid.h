#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The nodes of one A* search, one per cell, in 64 x 64 cell pages that are attached as the
// search first touches them and kept for later searches. A generation stamp tells the nodes of
// the current search from stale ones, so a new search clears nothing, a warmed-up search
// allocates nothing, and a map whose header claims a huge size costs only the pages visited.
class AStarNodeGrid {
public:
    enum class State : uint8_t { Open, Closed, Blocked };

    struct Node {
        int64_t G;
        uint32_t order; // when the cell entered the open set, in this search
        uint16_t stamp; // the search that last wrote the node
        State state;
        uint8_t parent; // index of the step that reached the cell from its parent
    };

    // Starts a search over cols x rows cells (each at most 65536): every node becomes unvisited.
    void reset(int cols, int rows);

    // The node of a cell inside the grid; unvisited until claimed.
    Node& at(int x, int y) {
        const size_t page = static_cast<size_t>(y >> kPageShift) * pagesPerRow +
                            static_cast<size_t>(x >> kPageShift);
        Node* nodes = directory[page];
        if (nodes == nullptr)
            nodes = attachPage(page);
        return nodes[((y & kPageMask) << kPageShift) | (x & kPageMask)];
    }

    bool isVisited(const Node& node) const { return node.stamp == stamp; }
    void claim(Node& node) { node.stamp = stamp; }

private:
    static constexpr int kPageShift = 6;
    static constexpr int kPageMask = (1 << kPageShift) - 1;
    static constexpr size_t kPageNodes = size_t{1} << (2 * kPageShift);

    Node* attachPage(size_t page);

    std::vector<Node*> directory;
    std::vector<std::unique_ptr<Node[]>> pages;
    size_t pagesAttached = 0;
    size_t pagesPerRow = 0;
    int cols = -1;
    int rows = -1;
    uint16_t stamp = 0;
};
