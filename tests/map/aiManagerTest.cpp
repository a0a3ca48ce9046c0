#include "aiManager.h"
#include "GridMaps.h"
#include "HostHarness.h"
#include "mapData2DRectGrid.h"
#include "pathFindAStar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using testsupport::HostHarness;

namespace {

// Steps frames until the condition holds (a bounded wait for the pool's worker).
bool stepUntil(HostHarness& host, const std::function<bool()>& condition) {
    for (int i = 0; i < 5000 && !condition(); ++i) {
        host.stepFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

std::unique_ptr<mapData2DRectGrid> openGrid(int rows, int cols) {
    return testsupport::filledGrid(rows, cols, 0);
}

// An open map whose queries wait until it is opened, holding a search on the worker; it tells
// when it is destroyed.
class GatedMap : public mapData2D {
public:
    explicit GatedMap(bool* destroyed) : _destroyed(destroyed) {}
    ~GatedMap() override { *_destroyed = true; }

    void open() {
        std::lock_guard<std::mutex> lock(_mutex);
        _open = true;
        _changed.notify_all();
    }

    int isObstacle(int x, int y) override {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [this] { return _open; });
        return x < 0 || y < 0 || x >= 4 || y >= 4;
    }
    int isCover(int, int) override { return 0; }
    int getMapDataRows() override { return 4; }
    int getMapDataCols() override { return 4; }

private:
    bool* _destroyed;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _open = false;
};

} // namespace

TEST(PathRequests, SynchronousRequestMakesTheFinderAndKeepsTheResultThere) {
    HostHarness host; // a client of its own: no finder yet
    aiManager* manager = aiManager::Inst();
    EXPECT_EQ(manager->GetPathFind(), nullptr);
    auto map = openGrid(3, 3);
    EXPECT_EQ(manager->FindPath(0, 0, 2, 0, map.get()), 2);
    ASSERT_NE(manager->GetPathFind(), nullptr);
    EXPECT_EQ(manager->GetPathFind()->GetPathLength(), 2);
    EXPECT_EQ(manager, aiManager::Inst());
}

TEST(PathRequests, OneAsynchronousSearchAtATime) {
    HostHarness host;
    host.launch();
    aiManager* manager = aiManager::Inst();
    auto map = openGrid(8, 8);
    int firstDone = 0;
    int secondDone = 0;
    EXPECT_EQ(manager->FindPathAsync(0, 0, 7, 7, map.get(), [&] { ++firstDone; }), 1);
    EXPECT_EQ(manager->FindPathAsync(0, 0, 1, 0, map.get(), [&] { ++secondDone; }), 0);
    EXPECT_EQ(secondDone, 1); // at once, before the call returned
    // The completion comes through the scheduler, never inside the request.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(firstDone, 0);
    ASSERT_TRUE(stepUntil(host, [&] { return firstDone == 1; }));
    EXPECT_EQ(manager->GetPathFind()->GetPathLength(), 7); // the first request's path

    // Idle again: the next request starts, and a synchronous search replaces its result.
    int thirdDone = 0;
    EXPECT_EQ(manager->FindPathAsync(0, 0, 3, 0, map.get(), [&] { ++thirdDone; }), 1);
    ASSERT_TRUE(stepUntil(host, [&] { return thirdDone == 1; }));
    EXPECT_EQ(manager->GetPathFind()->GetPathLength(), 3);
    EXPECT_EQ(manager->FindPath(0, 0, 1, 1, map.get()), 1);
    EXPECT_EQ(manager->GetPathFind()->GetPathLength(), 1);
    host.stepFrame(3);
    EXPECT_EQ(firstDone + secondDone + thirdDone, 3);
}

TEST(PathRequests, RequestFromInsideACompletionIsAnsweredAsBusy) {
    HostHarness host;
    host.launch();
    aiManager* manager = aiManager::Inst();
    auto map = openGrid(4, 4);
    int nestedResult = -1;
    bool nestedDone = false;
    bool nestedRanInside = false;
    bool outerDone = false;
    manager->FindPathAsync(0, 0, 3, 3, map.get(), [&] {
        nestedResult = manager->FindPathAsync(0, 0, 1, 0, map.get(), [&] { nestedDone = true; });
        nestedRanInside = nestedDone;
        outerDone = true;
    });
    ASSERT_TRUE(stepUntil(host, [&] { return outerDone; }));
    EXPECT_EQ(nestedResult, 0);
    EXPECT_TRUE(nestedRanInside);
    EXPECT_EQ(manager->GetPathFind()->GetPathLength(), 3);
}

TEST(PathRequests, MapDestroyedDuringItsSearchGoesOnlyAfterTheCompletion) {
    HostHarness host;
    host.launch();
    aiManager* manager = aiManager::Inst();
    bool destroyed = false;
    auto* map = new GatedMap(&destroyed);
    // Opened however the test ends, so that the worker finishes before the client goes.
    struct Opener {
        GatedMap* map;
        const bool& gone;
        ~Opener() {
            if (!gone)
                map->open();
        }
    } opener{map, destroyed};
    bool done = false;
    ASSERT_EQ(manager->FindPathAsync(0, 0, 3, 0, map, [&] { done = true; }), 1);

    bool otherDestroyed = false;
    manager->DestroyMapData(new GatedMap(&otherDestroyed)); // not searched: goes at once
    EXPECT_TRUE(otherDestroyed);

    manager->DestroyMapData(map);
    host.stepFrame(3);
    ASSERT_FALSE(destroyed);
    map->open();
    ASSERT_TRUE(stepUntil(host, [&] { return done; }));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(manager->GetPathFind()->GetPathLength(), 3);
}
