#pragma once

#include <functional>
#include <utility>

class mapData2D;
class pathFindAStar;

// Path requests of the scripts: a search at once on the calling thread, or one at a time on a
// worker of the engine's task pool. The result stays in the finder.
class aiManager {
public:
    static aiManager* Inst();

    // Runs the finder on the calling thread, whether or not an asynchronous search runs.
    int FindPath(int sx, int sy, int ex, int ey, mapData2D* map);
    // 1: the search runs on a worker and done runs on the main thread once it has returned.
    // 0: a search is already running; done runs at once and nothing is searched.
    int FindPathAsync(int sx, int sy, int ex, int ey, mapData2D* map,
                      const std::function<void()>& done);
    // Null before the first request.
    pathFindAStar* GetPathFind() const { return finder; }

    // Deletes map now, or, while the running asynchronous search reads it, once that search's
    // completion has run.
    void DestroyMapData(mapData2D* map);
    // Told of each map that DestroyMapData deletes, just before it goes, so that whoever handed
    // it on (the scripts) can drop what still points at it. Main thread.
    using MapDataDestroyedFunc = std::function<void(mapData2D*)>;
    void SetMapDataDestroyedFunc(MapDataDestroyedFunc func) { mapDataDestroyed = std::move(func); }

private:
    aiManager() = default;

    pathFindAStar* makeFinder();
    void OnFindPathDone(const std::function<void()>& done);
    void deleteMap(mapData2D* map);

    pathFindAStar* finder = nullptr;
    bool busy = false;
    mapData2D* searchedMap = nullptr;
    mapData2D* destroyAfterSearch = nullptr;
    MapDataDestroyedFunc mapDataDestroyed;
};
