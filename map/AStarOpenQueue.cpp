#include "AStarOpenQueue.h"

namespace {

// The smaller of two keys and its index, chosen without a branch: which is smaller is a coin
// toss.
template <class Key> void pickSmaller(Key& key, size_t& index, Key other, size_t otherIndex) {
    const bool right = other < key;
    key = right ? other : key;
    index ^= (index ^ otherIndex) & (0 - static_cast<size_t>(right));
}

} // namespace

template <class Key> Key AStarOpenQueue<Key>::pop() {
    const Key top = keys[0];
    const size_t size = --count;
    const Key moving = keys[size];
    keys[size] = kLast;
    if (size == 0)
        return top;
    // The hole goes down along the smallest children to the bottom, then the last key rises from
    // there: it usually belongs near the bottom. kLast past the keys keeps the hole on them.
    size_t hole = 0;
    for (size_t first = 1; first < size; first = kArity * hole + 1) {
        const Key* children = &keys[first];
        Key left = children[0];
        size_t leftIndex = 0;
        pickSmaller(left, leftIndex, children[1], 1);
        Key right = children[2];
        size_t rightIndex = 2;
        pickSmaller(right, rightIndex, children[3], 3);
        pickSmaller(left, leftIndex, right, rightIndex);
        place(hole, left);
        hole = first + leftIndex;
    }
    rise(hole, moving);
    return top;
}

template <class Key> void AStarOpenQueue<Key>::grow() {
    keys.resize(2 * keys.size() + kArity, kLast);
}

template class AStarOpenQueue<uint64_t>;
template class AStarOpenQueue<unsigned __int128>;
