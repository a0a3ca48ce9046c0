#include "AStarSearch.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace {

using Wide = unsigned __int128;

struct Step {
    int dx;
    int dy;
    int cost;
};

// The neighbours in the order they are visited; a closed node holds the index of its step.
constexpr Step kSteps[] = {{1, 0, 10},  {0, 1, 10}, {-1, 0, 10}, {0, -1, 10},
                           {1, -1, 14}, {1, 1, 14}, {-1, 1, 14}, {-1, -1, 14}};
constexpr int kStepCount = static_cast<int>(std::size(kSteps));
constexpr int kStepBits = 3;
constexpr uint32_t kStepMask = (1 << kStepBits) - 1;

// Calls visit(step, index) for every step from the last to the first, unrolled, so that each call
// sees its step's constants; forced inline, as the compiler would otherwise keep it out of a large
// caller.
template <class Visit, size_t... Index>
__attribute__((always_inline)) inline void forEachStepBackwards(Visit visit,
                                                                std::index_sequence<Index...>) {
    constexpr int kLast = kStepCount - 1;
    (visit(kSteps[kLast - Index], kLast - static_cast<int>(Index)), ...);
}
template <class Visit>
__attribute__((always_inline)) inline void forEachStepBackwards(Visit visit) {
    forEachStepBackwards(visit, std::make_index_sequence<kStepCount>());
}

// A step's cost and the part of the change in estimate that does not depend on the goal.
constexpr int stepTerms(const Step& step) {
    return step.cost + step.dx * step.dx + step.dy * step.dy;
}

bool inside(int x, int y, int cols, int rows) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(cols) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(rows);
}

int64_t estimate(int x, int y, const AStarRequest& request) {
    const int64_t dx = int64_t{request.endX} - x;
    const int64_t dy = int64_t{request.endY} - y;
    return dx * dx + dy * dy + 10;
}

uint32_t cellOf(int x, int y) {
    return static_cast<uint32_t>(y) << 16 | static_cast<uint16_t>(x);
}

// What a step adds to a cell, wrapping round: both coordinates of a neighbour stay within 16 bits,
// so that no carry crosses from x to y.
struct CellSteps {
    uint32_t add[kStepCount];
};
constexpr CellSteps makeCellSteps() {
    CellSteps steps{};
    for (int index = 0; index < kStepCount; ++index)
        steps.add[index] = static_cast<uint32_t>(kSteps[index].dy) * 65536u +
                           static_cast<uint32_t>(kSteps[index].dx);
    return steps;
}
constexpr CellSteps kCellSteps = makeCellSteps();

uint64_t cellsOf(const AStarRequest& request) {
    return static_cast<uint64_t>(request.cols) * static_cast<uint64_t>(request.rows);
}

// The bits below F in a key: the step, then the order of any cell of the area.
int fShiftOf(const AStarRequest& request) {
    return kStepBits + 64 - __builtin_clzll(cellsOf(request) | 1);
}

// No F of the request is larger: a path visits each cell of the area at most once, at a cost of
// at most 14 a step, and the estimate is largest in a corner of the area.
Wide largestF(const AStarRequest& request) {
    auto farthest = [](int end, int side) {
        return static_cast<Wide>(
            std::max(std::abs(int64_t{end}), std::abs(int64_t{end} - side + 1)));
    };
    const Wide dx = farthest(request.endX, request.cols);
    const Wide dy = farthest(request.endY, request.rows);
    return Wide{14} * cellsOf(request) + dx * dx + dy * dy + 10;
}

} // namespace

template <class Word> bool AStarSearch<Word>::holds(const AStarRequest& request) {
    // All ones, a free node, must stay above every key.
    return largestF(request) < (Wide{static_cast<Word>(~Word{0})} >> fShiftOf(request));
}

template <class Word>
int64_t AStarSearch<Word>::run(const AStarRequest& newRequest, std::vector<pathFind::Point>& path) {
    request = newRequest;
    fShift = fShiftOf(request);
    belowF = (Word{1} << fShift) - 1;
    nodes.reset(request.map, request.cols, request.rows);
    openSet.clear(kStepBits, fShift - kStepBits);
    cellOfOrder.clear();

    const int x0 = request.startX;
    const int y0 = request.startY;
    const Word startKey = static_cast<Word>(estimate(x0, y0, request)) << fShift;
    if (inside(x0, y0, request.cols, request.rows)) {
        nodes.at(x0, y0) = 0; // closed, even on an obstacle
        expand(x0, y0, startKey, &nodes.reached(x0, y0));
    } else {
        expand(x0, y0, startKey, nullptr);
    }

    const int goalX = static_cast<uint16_t>(request.endX);
    const int goalY = static_cast<uint16_t>(request.endY);
    int64_t expanded = 1;
    // A key's order, once shifted down.
    const Word orderMask = belowF >> kStepBits;
    for (;;) {
        Word key = nextKey;
        uint32_t cell = nextCell;
        if (key != 0) {
            nextKey = 0;
        } else if (!openSet.empty()) {
            key = openSet.pop();
            cell = cellOfOrder[static_cast<size_t>(key >> kStepBits & orderMask)];
        } else {
            break;
        }
        const int x = static_cast<uint16_t>(cell);
        const int y = static_cast<uint16_t>(cell >> 16);
        Word& node = nodes.reached(x, y);
        node = key & kStepMask;
        ++expanded;
        if (x == goalX && y == goalY) {
            buildPath(x, y, path);
            break;
        }
        expand(x, y, key & ~belowF, &node);
    }
    return expanded;
}

// Forced inline: the call, and the registers it saves and restores, cost a cell about a fourteenth
// of its instructions.
template <class Word>
__attribute__((always_inline)) inline void AStarSearch<Word>::expand(int x, int y, Word keyF,
                                                                     Word* center) {
    using Grid = AStarNodeGrid<Word>;
    // A neighbour's F follows from the cell's: its estimate changes by the step's terms. They are
    // worked out in place in a key whose bits below F are all set, wrapping round as they may: such
    // a key is below a node's exactly when its F is.
    const Word toEndX = static_cast<Word>(2 * (int64_t{request.endX} - x)) << fShift;
    const Word toEndY = static_cast<Word>(2 * (int64_t{request.endY} - y)) << fShift;
    const Word straight = (keyF | belowF) + (static_cast<Word>(stepTerms(kSteps[0])) << fShift);
    const Word diagonal = (keyF | belowF) + (static_cast<Word>(stepTerms(kSteps[4])) << fShift);
    // First the neighbours whose way gets cheaper, as a bit per step: most are closed, and the
    // test is hard to predict, so it takes no branch.
    Word* around[kStepCount];
    Word keys[kStepCount];
    unsigned cheaper = 0;
    auto cheaperWay = [&](Word& node, const Step& step, int index) {
        around[index] = &node;
        keys[index] = (step.cost == kSteps[0].cost ? straight : diagonal) - step.dx * toEndX -
                      step.dy * toEndY;
        return unsigned{keys[index] < node};
    };
    // Most cells are inside the area and their page: their neighbours are found without checks.
    // Their bits go in from the last step's down, each doubling the ones before, which takes
    // fewer instructions than shifting each bit to its place.
    if (center != nullptr && Grid::neighboursSharePage(x, y) && x + 1 < request.cols &&
        y + 1 < request.rows) {
        forEachStepBackwards([&](const Step& step, int index) {
            cheaper =
                2 * cheaper + cheaperWay(Grid::neighbour(*center, step.dx, step.dy), step, index);
        });
    } else {
        for (int index = 0; index < kStepCount; ++index) {
            const Step& step = kSteps[index];
            const int nx = x + step.dx;
            const int ny = y + step.dy;
            if (inside(nx, ny, request.cols, request.rows))
                cheaper |= cheaperWay(nodes.at(nx, ny), step, index) << index;
        }
    }
    // A key's order in place.
    const Word orderBits = belowF & ~Word{kStepMask};
    const uint32_t here = cellOf(x, y);
    // The smallest key opened here, not pushed yet, and its cell.
    Word smallestFresh = 0;
    uint32_t smallestCell = 0;
    for (; cheaper != 0; cheaper &= cheaper - 1) {
        const int index = __builtin_ctz(cheaper);
        Word& node = *around[index];
        const bool fresh = node == Grid::kFree;
        Word order = node & orderBits;
        const uint32_t cell = here + kCellSteps.add[index];
        if (fresh) {
            order = Word{cellOfOrder.size()} << kStepBits;
            cellOfOrder.push_back(cell);
        }
        node = (keys[index] & ~belowF) | order | static_cast<Word>(index);
        if (!fresh) {
            openSet.decrease(node);
        } else if (smallestFresh == 0 || node < smallestFresh) {
            if (smallestFresh != 0)
                openSet.push(smallestFresh);
            smallestFresh = node;
            smallestCell = cell;
        } else {
            openSet.push(node);
        }
    }
    if (smallestFresh == 0)
        return;
    if (openSet.empty() || smallestFresh < openSet.top()) {
        nextKey = smallestFresh;
        nextCell = smallestCell;
    } else {
        openSet.push(smallestFresh);
    }
}

template <class Word>
void AStarSearch<Word>::buildPath(int x, int y, std::vector<pathFind::Point>& path) {
    while (x != request.startX || y != request.startY) {
        path.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
        const Step& step = kSteps[static_cast<int>(nodes.at(x, y))];
        x -= step.dx;
        y -= step.dy;
    }
}

template class AStarSearch<uint64_t>;
template class AStarSearch<unsigned __int128>;
