#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#ifndef __SIZEOF_INT128__
#error "the open set's keys need a 128-bit integer type"
#endif

// The open cells of an A* search as a binary heap on (F, entry order): the top is the cell with
// the smallest F that entered the open set first. A cell whose F drops is pushed again; its older
// entries carry a larger F and come out only after the cell has been closed.
class AStarOpenQueue {
public:
    // F in the high 64 bits, then the order, x and y; the order is unique, so the keys sort like
    // (F, order) and two entries compare in one step.
    struct Entry {
        unsigned __int128 key;

        static Entry make(int64_t F, uint32_t order, uint16_t x, uint16_t y) {
            const uint64_t tail = uint64_t{order} << 32 | uint64_t{x} << 16 | y;
            return {static_cast<unsigned __int128>(F) << 64 | tail};
        }
        uint16_t x() const { return static_cast<uint16_t>(key >> 16); }
        uint16_t y() const { return static_cast<uint16_t>(key); }
    };

    void clear() { count = 0; }
    bool empty() const { return count == 0; }
    void push(const Entry& entry) {
        // Room for the children of every node, which pop reads.
        if (heap.size() < 2 * count + 2)
            grow();
        const size_t hole = count++;
        rise(heap.data(), hole, entry);
    }
    Entry pop();

private:
    static bool before(const Entry& a, const Entry& b) { return a.key < b.key; }

    // Moves entry up from the hole to its place.
    static void rise(Entry* nodes, size_t hole, const Entry& entry) {
        while (hole > 0) {
            const size_t parent = (hole - 1) / 2;
            if (!before(entry, nodes[parent]))
                break;
            nodes[hole] = nodes[parent];
            hole = parent;
        }
        nodes[hole] = entry;
    }
    void grow() { heap.resize(4 * count + 4); }

    // The heap in heap[0, count), in a vector of at least twice that size.
    std::vector<Entry> heap;
    size_t count = 0;
};
