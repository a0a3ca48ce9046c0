#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The open set of an A* search as a 4-ary heap of keys, the smallest on top. Each key names its
// cell by an id held in some of its bits; the heap keeps the place of every id, so that a cell
// whose key drops moves up in place rather than leaving an older entry behind. Four children
// make the heap half as deep as a binary one, and a pop compares them without branches.
template <class Key> class AStarOpenQueue {
public:
    // Empties the queue for keys whose ids lie in idBits bits from bit idShift up.
    void clear(int newIdShift, int idBits) {
        count = 0;
        idShift = static_cast<uint16_t>(newIdShift);
        idMask = (Key{1} << idBits) - 1;
    }
    bool empty() const { return count == 0; }
    // The smallest key; the queue must not be empty.
    Key top() const { return keys[0]; }
    // Adds the key of an id the queue does not hold.
    void push(Key key) {
        if (keys.size() < count + kArity - 1)
            grow();
        const size_t id = idOf(key);
        if (id >= places.size())
            places.resize(2 * id + 2);
        keys[count + kArity - 2] = kLast;
        rise(count++, key);
    }
    // Replaces the key of an id the queue holds with this smaller one.
    void decrease(Key key) { rise(places[idOf(key)], key); }
    Key pop() {
        const Key top = keys[0];
        const size_t size = --count;
        const Key moving = keys[size];
        keys[size] = kLast;
        if (size == 0)
            return top;
        // The hole goes down along the smallest children to the bottom, then the last key rises
        // from there: it usually belongs near the bottom. kLast past the keys keeps the hole on
        // them.
        size_t hole = 0;
        for (size_t first = 1; first < size; first = kArity * hole + 1) {
            // The smaller child of each pair, then the smaller of the two, chosen without
            // branches: which is smaller is a coin toss.
            const Key* children = &keys[first];
            const bool secondOfLeft = children[1] < children[0];
            const Key left = secondOfLeft ? children[1] : children[0];
            const bool secondOfRight = children[3] < children[2];
            const Key right = secondOfRight ? children[3] : children[2];
            const bool rightPair = right < left;
            place(hole, rightPair ? right : left);
            // The index in the pair chosen, by bit operations: written as a choice, it could
            // become a branch.
            const size_t second = secondOfLeft ^ ((secondOfLeft ^ secondOfRight) & rightPair);
            hole = first + 2 * size_t{rightPair} + second;
        }
        rise(hole, moving);
        return top;
    }

private:
    static constexpr size_t kArity = 4;
    // Past every key that a search makes.
    static constexpr Key kLast = ~Key{0};

    size_t idOf(Key key) const { return static_cast<size_t>(key >> idShift & idMask); }
    void place(size_t index, Key key) {
        keys[index] = key;
        places[idOf(key)] = static_cast<uint32_t>(index);
    }
    // Moves key up from the hole to its place.
    void rise(size_t hole, Key key) {
        while (hole > 0) {
            const size_t parent = (hole - 1) / kArity;
            if (key >= keys[parent])
                break;
            place(hole, keys[parent]);
            hole = parent;
        }
        place(hole, key);
    }
    void grow();

    // The heap in [0, count). A pop may read the kArity - 2 keys past it, which the pushes since
    // the last clear() or the pops have set to kLast.
    std::vector<Key> keys;
    std::vector<uint32_t> places; // by id, the index of its key
    size_t count = 0;
    // Not an int, which the compiler would read again after each store to places: an unsigned int
    // may change an int.
    uint16_t idShift = 0;
    Key idMask = 0;
};
