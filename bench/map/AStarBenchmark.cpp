// A* searches on large maps: the fast finder on every case, the literal scan on a few
// exhaustive searches of the same map, so that the speed-up can be read off one run.
#include "GridMaps.h"
#include "LiteralAStar.h"
#include "mapData2DRectGrid.h"
#include "pathFindAStar.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <queue>
#include <random>
#include <vector>

namespace {

constexpr int kSearches = 100;

struct Request {
    int sx, sy, ex, ey;
};

// A map with its requests: walled-off goals (every reachable cell expanded) and goals that
// can be reached.
struct Scenario {
    std::unique_ptr<mapData2DRectGrid> map;
    std::vector<Request> walledOff;
    std::vector<Request> reachable;
};

bool isFree(mapData2DRectGrid& map, int x, int y) {
    return map.isObstacle(x, y) == 0;
}

// The component of (x, y) under eight-neighbour moves, as a flag per cell.
std::vector<char> componentOf(mapData2DRectGrid& map, int x, int y) {
    const int cols = map.getMapDataCols();
    const int rows = map.getMapDataRows();
    std::vector<char> seen(static_cast<size_t>(cols) * rows, 0);
    std::queue<std::pair<int, int>> queue;
    seen[static_cast<size_t>(y) * cols + x] = 1;
    queue.push({x, y});
    while (!queue.empty()) {
        const auto [cx, cy] = queue.front();
        queue.pop();
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = cx + dx;
                const int ny = cy + dy;
                if (nx < 0 || ny < 0 || nx >= cols || ny >= rows || !isFree(map, nx, ny))
                    continue;
                char& flag = seen[static_cast<size_t>(ny) * cols + nx];
                if (flag == 0) {
                    flag = 1;
                    queue.push({nx, ny});
                }
            }
        }
    }
    return seen;
}

// Picks the requests on a finished map: goals walled off by their eight neighbours, then pairs
// of cells of the start's component. isGoal tells the cells that may be walled off.
template <class IsGoal> void addRequests(Scenario& scenario, std::mt19937& random, IsGoal isGoal) {
    mapData2DRectGrid& map = *scenario.map;
    const int cols = map.getMapDataCols();
    const int rows = map.getMapDataRows();
    std::uniform_int_distribution<int> px(1, cols - 2);
    std::uniform_int_distribution<int> py(1, rows - 2);
    auto pickCell = [&](auto accept) {
        for (;;) {
            const int x = px(random);
            const int y = py(random);
            if (isFree(map, x, y) && accept(x, y))
                return std::pair{x, y};
        }
    };
    auto anyCell = [](int, int) { return true; };
    std::vector<std::pair<int, int>> goals;
    for (int i = 0; i < kSearches; ++i) {
        const auto goal = pickCell(isGoal);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx != 0 || dy != 0)
                    map.setObstacle(goal.first + dx, goal.second + dy, 1);
            }
        }
        goals.push_back(goal);
    }
    const auto origin = pickCell(anyCell);
    const std::vector<char> component = componentOf(map, origin.first, origin.second);
    auto connected = [&](int x, int y) {
        return component[static_cast<size_t>(y) * cols + x] != 0;
    };
    for (const auto& goal : goals) {
        const auto start = pickCell(connected);
        scenario.walledOff.push_back({start.first, start.second, goal.first, goal.second});
    }
    for (int i = 0; i < kSearches; ++i) {
        const auto start = pickCell(connected);
        auto goal = pickCell(connected);
        while (goal == start)
            goal = pickCell(connected);
        scenario.reachable.push_back({start.first, start.second, goal.first, goal.second});
    }
}

// 1024 x 1024 cells, a fifth of them obstacles.
const Scenario& randomMap() {
    static const Scenario scenario = [] {
        std::mt19937 random(1024);
        Scenario s;
        s.map = testsupport::randomGrid(1024, 1024, 0.2, random);
        addRequests(s, random, [](int, int) { return true; });
        return s;
    }();
    return scenario;
}

// 512 x 512 cells: a maze of rooms at odd coordinates, carved by a depth-first walk.
const Scenario& maze() {
    static const Scenario scenario = [] {
        constexpr int kSide = 512;
        constexpr int kRooms = (kSide - 2) / 2; // rooms 1, 3, ... 509
        std::mt19937 random(512);
        Scenario s;
        s.map = testsupport::filledGrid(kSide, kSide, 0xFF);
        std::vector<char> visited(kRooms * kRooms, 0);
        std::vector<std::pair<int, int>> stack{{0, 0}};
        visited[0] = 1;
        s.map->setObstacle(1, 1, 0);
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        while (!stack.empty()) {
            const auto [rx, ry] = stack.back();
            int options[4];
            int count = 0;
            for (int i = 0; i < 4; ++i) {
                const int nx = rx + steps[i][0];
                const int ny = ry + steps[i][1];
                if (nx >= 0 && ny >= 0 && nx < kRooms && ny < kRooms && !visited[ny * kRooms + nx])
                    options[count++] = i;
            }
            if (count == 0) {
                stack.pop_back();
                continue;
            }
            const int* step =
                steps[options[std::uniform_int_distribution<int>(0, count - 1)(random)]];
            const int nx = rx + step[0];
            const int ny = ry + step[1];
            visited[ny * kRooms + nx] = 1;
            s.map->setObstacle(2 * rx + 1 + step[0], 2 * ry + 1 + step[1], 0); // the passage
            s.map->setObstacle(2 * nx + 1, 2 * ny + 1, 0);
            stack.push_back({nx, ny});
        }
        // Only dead ends are walled off, so that the maze stays in one piece.
        mapData2DRectGrid& map = *s.map;
        addRequests(s, random, [&map](int x, int y) {
            const int exits = isFree(map, x + 1, y) + isFree(map, x - 1, y) +
                              isFree(map, x, y + 1) + isFree(map, x, y - 1);
            return x % 2 == 1 && y % 2 == 1 && exits == 1;
        });
        return s;
    }();
    return scenario;
}

// One search per iteration, going round the requests. A warmed-up finder has made every node
// page of the map in an exhaustive search beforehand.
template <class Finder>
void runSearches(benchmark::State& state, const Scenario& scenario,
                 const std::vector<Request>& requests, bool warmUp) {
    Finder finder;
    mapData2DRectGrid* map = scenario.map.get();
    if (warmUp) {
        const Request& r = scenario.walledOff[0];
        finder.FindPath(r.sx, r.sy, r.ex, r.ey, map);
    }
    size_t next = 0;
    int64_t expanded = 0;
    for (auto _ : state) {
        const Request& r = requests[next++ % requests.size()];
        benchmark::DoNotOptimize(finder.FindPath(r.sx, r.sy, r.ex, r.ey, map));
        expanded += finder.GetExpandedCount();
    }
    state.counters["cells_expanded_per_s"] =
        benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
    state.counters["cells_per_search"] =
        benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kAvgIterations);
}

void BM_Random1024_WalledOffGoal(benchmark::State& state) {
    runSearches<pathFindAStar>(state, randomMap(), randomMap().walledOff, true);
}

void BM_Random1024_WalledOffGoal_LiteralScan(benchmark::State& state) {
    runSearches<testsupport::LiteralAStar>(state, randomMap(), randomMap().walledOff, false);
}

void BM_Random1024_ReachableGoal(benchmark::State& state) {
    runSearches<pathFindAStar>(state, randomMap(), randomMap().reachable, true);
}

void BM_Maze512_WalledOffGoal(benchmark::State& state) {
    runSearches<pathFindAStar>(state, maze(), maze().walledOff, true);
}

void BM_Maze512_ReachableGoal(benchmark::State& state) {
    runSearches<pathFindAStar>(state, maze(), maze().reachable, true);
}

} // namespace

BENCHMARK(BM_Random1024_WalledOffGoal)->Iterations(kSearches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random1024_WalledOffGoal_LiteralScan)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random1024_ReachableGoal)->Iterations(kSearches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Maze512_WalledOffGoal)->Iterations(kSearches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Maze512_ReachableGoal)->Iterations(kSearches)->Unit(benchmark::kMillisecond);
