// A* searches on large maps: the fast finder on every case, beside a textbook finder on the same
// requests and the literal scan on a few exhaustive searches, so that the speed-ups can be read
// off one run; the same cells as a tile map, natively and through the scripts' finder.
#include "GridMaps.h"
#include "HostHarness.h"
#include "LiteralAStar.h"
#include "TextbookAStar.h"
#include "TileMapWriter.h"
#include "mapData2DRectGrid.h"
#include "mapData2DTile.h"
#include "pathFindAStar.h"

#include <benchmark/benchmark.h>
extern "C" {
#include <lua.h>
}

#include <map>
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

// The scenario's cells as a version-0 tile map, written to a file once and loaded from it.
class TileCopy {
public:
    explicit TileCopy(mapData2DRectGrid& grid) {
        const int cols = grid.getMapDataCols();
        const int rows = grid.getMapDataRows();
        testsupport::TileMapWriter writer(static_cast<uint16_t>(cols), static_cast<uint16_t>(rows),
                                          0);
        for (int x = 0; x < cols; ++x) {
            for (int y = 0; y < rows; ++y) {
                if (grid.isObstacle(x, y) != 0)
                    writer.setBlocked(static_cast<uint16_t>(x), static_cast<uint16_t>(y), true);
            }
        }
        path = folder.write("grid.map", writer.bytes());
        map.reset(mapData2DTile::Create());
        map->LoadData(path.c_str());
    }

    testsupport::TempDir folder;
    std::string path;
    std::unique_ptr<mapData2DTile> map;
};

const TileCopy& tileCopyOf(const Scenario& scenario) {
    static std::map<const Scenario*, std::unique_ptr<TileCopy>> copies;
    std::unique_ptr<TileCopy>& copy = copies[&scenario];
    if (copy == nullptr)
        copy = std::make_unique<TileCopy>(*scenario.map);
    return *copy;
}

// One search per iteration, going round the requests. A warmed-up finder has made every node
// page of the map in an exhaustive search beforehand.
template <class Finder>
void runSearches(benchmark::State& state, const Scenario& scenario,
                 const std::vector<Request>& requests, bool warmUp, mapData2D* map) {
    Finder finder;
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

// The finder on the scenario's requests, on its grid or on the same cells as a tile map.
template <class Finder>
void searchGrid(benchmark::State& state, const Scenario& scenario,
                const std::vector<Request> Scenario::*requests, bool warmUp = true) {
    runSearches<Finder>(state, scenario, scenario.*requests, warmUp, scenario.map.get());
}
template <class Finder>
void searchTiles(benchmark::State& state, const Scenario& scenario,
                 const std::vector<Request> Scenario::*requests) {
    runSearches<Finder>(state, scenario, scenario.*requests, true, tileCopyOf(scenario).map.get());
}

void BM_Random1024_WalledOffGoal(benchmark::State& state) {
    searchGrid<pathFindAStar>(state, randomMap(), &Scenario::walledOff);
}
void BM_Random1024_WalledOffGoal_Textbook(benchmark::State& state) {
    searchGrid<TextbookAStar>(state, randomMap(), &Scenario::walledOff);
}
void BM_Random1024_WalledOffGoal_LiteralScan(benchmark::State& state) {
    searchGrid<testsupport::LiteralAStar>(state, randomMap(), &Scenario::walledOff, false);
}
void BM_Random1024_WalledOffGoal_TileMap(benchmark::State& state) {
    searchTiles<pathFindAStar>(state, randomMap(), &Scenario::walledOff);
}
void BM_Random1024_ReachableGoal(benchmark::State& state) {
    searchGrid<pathFindAStar>(state, randomMap(), &Scenario::reachable);
}
void BM_Random1024_ReachableGoal_Textbook(benchmark::State& state) {
    searchGrid<TextbookAStar>(state, randomMap(), &Scenario::reachable);
}
void BM_Maze512_WalledOffGoal(benchmark::State& state) {
    searchGrid<pathFindAStar>(state, maze(), &Scenario::walledOff);
}
void BM_Maze512_WalledOffGoal_Textbook(benchmark::State& state) {
    searchGrid<TextbookAStar>(state, maze(), &Scenario::walledOff);
}
void BM_Maze512_ReachableGoal(benchmark::State& state) {
    searchGrid<pathFindAStar>(state, maze(), &Scenario::reachable);
}
void BM_Maze512_ReachableGoal_Textbook(benchmark::State& state) {
    searchGrid<TextbookAStar>(state, maze(), &Scenario::reachable);
}
void BM_Maze512_ReachableGoal_TileMap(benchmark::State& state) {
    searchTiles<pathFindAStar>(state, maze(), &Scenario::reachable);
}

// The exhaustive searches as the scripts run them: the tile map loaded and the finder called
// through the Lua API, in a launched client.
void BM_Random1024_WalledOffGoal_TileMapThroughLua(benchmark::State& state) {
    const Scenario& scenario = randomMap();
    const std::string path = tileCopyOf(scenario).path;
    testsupport::HostHarness host;
    host.writeLauncherFile("scripts/main.lua", "");
    host.launch();
    testsupport::runLuaIn(
        host.luaState(),
        "map = mapData2DTile:Create() assert(map:LoadData('" + path +
            "')) ai = aiManager:Inst() "
            "function search(sx, sy, ex, ey) return ai:FindPath(sx, sy, ex, ey, map) end");
    lua_State* L = host.luaState();
    auto search = [L](const Request& r) {
        lua_getglobal(L, "search");
        for (int value : {r.sx, r.sy, r.ex, r.ey})
            lua_pushinteger(L, value);
        lua_call(L, 4, 1);
        lua_pop(L, 1);
    };
    search(scenario.walledOff[0]); // the warm-up of runSearches
    size_t next = 0;
    for (auto _ : state)
        search(scenario.walledOff[next++ % scenario.walledOff.size()]);
}

} // namespace

BENCHMARK(BM_Random1024_WalledOffGoal)->Iterations(kSearches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random1024_WalledOffGoal_Textbook)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random1024_WalledOffGoal_LiteralScan)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random1024_WalledOffGoal_TileMap)
    ->Iterations(kSearches)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random1024_WalledOffGoal_TileMapThroughLua)
    ->Iterations(kSearches)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random1024_ReachableGoal)->Iterations(kSearches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random1024_ReachableGoal_Textbook)
    ->Iterations(kSearches)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Maze512_WalledOffGoal)->Iterations(kSearches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Maze512_WalledOffGoal_Textbook)->Iterations(kSearches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Maze512_ReachableGoal)->Iterations(kSearches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Maze512_ReachableGoal_Textbook)->Iterations(kSearches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Maze512_ReachableGoal_TileMap)->Iterations(kSearches)->Unit(benchmark::kMillisecond);
