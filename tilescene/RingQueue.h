#pragma once

#include <cstddef>
#include <vector>

// A first-in first-out queue over a ring buffer that grows by doubling and never shrinks, so a
// warm queue moves items without allocating.
template <class T> class RingQueue {
public:
    bool empty() const { return _size == 0; }
    size_t size() const { return _size; }

    void push_back(const T& item) {
        if (_size == _items.size())
            grow();
        _items[(_head + _size) & (_items.size() - 1)] = item;
        ++_size;
    }

    T pop_front() {
        T item = _items[_head];
        _head = (_head + 1) & (_items.size() - 1);
        --_size;
        return item;
    }

private:
    void grow() {
        std::vector<T> items(_items.empty() ? 64 : _items.size() * 2);
        for (size_t i = 0; i < _size; ++i)
            items[i] = _items[(_head + i) & (_items.size() - 1)];
        _items.swap(items);
        _head = 0;
    }

    // A power of two long.
    std::vector<T> _items;
    size_t _head = 0;
    size_t _size = 0;
};
