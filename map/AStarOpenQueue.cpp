/*
 * Out-of-line growth of the heap's key storage, instantiated for 64- and 128-bit keys.
 */
#include "AStarOpenQueue.h"

template <class Key> void AStarOpenQueue<Key>::grow() {
    // Sizes grow from 0 to 4, then to 12 and 28; the new slots hold kLast, so a pop that reads
    // past count sees the largest key.
    keys.resize(2 * keys.size() + kArity, kLast);
}

template class AStarOpenQueue<uint64_t>;
template class AStarOpenQueue<unsigned __int128>;
