/*
 * Checks that a task given to the shared async pool runs on a thread other than the caller's, and
 * that its completion then runs on the main thread with the parameter pointer it was given.
 */
#include "cocos2d.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace cocos2d;

TEST(AsyncTaskPool, TaskRunsOnAWorkerAndItsCompletionOnTheMainThread) {
    const auto mainThread = std::this_thread::get_id();
    std::atomic<bool> ran{false};
    std::thread::id taskThread;
    int param = 42;
    int* completedWith = nullptr;
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_OTHER,
        [&](void* p) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            EXPECT_TRUE(ran);
            completedWith = static_cast<int*>(p);
        },
        &param,
        [&] {
            taskThread = std::this_thread::get_id();
            ran = true;
        });
    // Pumps up to 500 frames, two milliseconds apart, because the completion only runs on the main
    // thread while mainLoop is being driven; the loop stops early once it has run.
    for (int i = 0; i < 500 && completedWith == nullptr; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Director::getInstance()->mainLoop(1.0f / 60.0f);
    }
    EXPECT_EQ(completedWith, &param);
    EXPECT_NE(taskThread, mainThread);
    // Destroys the singleton so later tests start with a new pool.
    AsyncTaskPool::destroyInstance();
}
