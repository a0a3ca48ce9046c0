#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// The open cells of an A* search as a binary heap on (F, entry order): the top is the cell with
// the smallest F that entered the open set first. A cell whose F drops is pushed again; its
// older entries carry a larger F and come out only after the cell has been closed.
class AStarOpenQueue {
public:
    struct Entry {
        int64_t F;
        uint32_t order;
        uint16_t x;
        uint16_t y;
    };

    void clear() { heap.clear(); }
    bool empty() const { return heap.empty(); }

    void push(const Entry& entry) {
        heap.push_back(entry);
        std::push_heap(heap.begin(), heap.end(), later);
    }

    Entry pop() {
        std::pop_heap(heap.begin(), heap.end(), later);
        const Entry top = heap.back();
        heap.pop_back();
        return top;
    }

private:
    static bool later(const Entry& a, const Entry& b) {
        return a.F != b.F ? a.F > b.F : a.order > b.order;
    }

    std::vector<Entry> heap;
};
