/*
 * Shares one finder, created on first use, between searches on the calling thread and one
 * asynchronous search at a time, which busy guards. A map handed to DestroyMapData while the
 * running search reads it is set aside, and the search's completion deletes it.
 */
#include "aiManager.h"

#include "CCAsyncTaskPool.h"
#include "mapData2D.h"
#include "pathFindAStar.h"

aiManager* aiManager::Inst() {
    static aiManager* instance = new aiManager();
    return instance;
}

pathFindAStar* aiManager::makeFinder() {
    if (finder == nullptr)
        finder = new pathFindAStar();
    return finder;
}

int aiManager::FindPath(int sx, int sy, int ex, int ey, mapData2D* map) {
    return makeFinder()->FindPath(sx, sy, ex, ey, map);
}

int aiManager::FindPathAsync(int sx, int sy, int ex, int ey, mapData2D* map,
                             const std::function<void()>& done) {
    pathFindAStar* search = makeFinder();
    if (busy) {
        done();
        return 0;
    }
    searchedMap = map;
    cocos2d::AsyncTaskPool::getInstance()->enqueue(
        cocos2d::AsyncTaskPool::TaskType::TASK_OTHER, [this, done](void*) { OnFindPathDone(done); },
        nullptr, [search, sx, sy, ex, ey, map] { search->FindPath(sx, sy, ex, ey, map); });
    busy = true;
    return 1;
}

void aiManager::OnFindPathDone(const std::function<void()>& done) {
    // done runs while busy is still set, so a FindPathAsync called from it returns 0 and runs its
    // own done at once.
    done();
    busy = false;
    searchedMap = nullptr;
    // Null unless a map was set aside; deleteMap then skips the callback, and deleting null does
    // nothing.
    deleteMap(destroyAfterSearch);
    destroyAfterSearch = nullptr;
}

void aiManager::DestroyMapData(mapData2D* map) {
    if (busy && map != nullptr && map == searchedMap)
        destroyAfterSearch = map;
    else
        deleteMap(map);
}

void aiManager::deleteMap(mapData2D* map) {
    if (map != nullptr && mapDataDestroyed)
        mapDataDestroyed(map);
    delete map;
}
