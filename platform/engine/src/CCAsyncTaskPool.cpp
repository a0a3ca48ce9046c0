/*
 * Runs tasks on one worker thread per task type and passes each callback back to the engine thread
 * through the scheduler. The pool is a lazily created singleton. Each ThreadTasks owns a queue, a
 * mutex and a condition variable that it shares with its thread.
 */
#include "CCAsyncTaskPool.h"

#include "CCDirector.h"
#include "CCScheduler.h"

namespace cocos2d {

namespace {
AsyncTaskPool* s_instance = nullptr;
}

AsyncTaskPool* AsyncTaskPool::getInstance() {
    if (s_instance == nullptr)
        s_instance = new AsyncTaskPool();
    return s_instance;
}

void AsyncTaskPool::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

void AsyncTaskPool::enqueue(TaskType type, TaskCallBack callback, void* callbackParam,
                            std::function<void()> task) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    _threadTasks[static_cast<int>(type)].enqueue(
        [scheduler, callback = std::move(callback), callbackParam, task = std::move(task)] {
            task();
            // The callback runs on the engine thread only after the task has finished on the
            // worker.
            scheduler->performFunctionInCocosThread(
                [callback, callbackParam] { callback(callbackParam); });
        });
}

AsyncTaskPool::ThreadTasks::ThreadTasks() : _thread([this] { run(); }) {}

AsyncTaskPool::ThreadTasks::~ThreadTasks() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
        // Stopping discards queued tasks; only one already running finishes before join returns.
        std::queue<std::function<void()>>().swap(_queue);
    }
    _condition.notify_all();
    _thread.join();
}

void AsyncTaskPool::ThreadTasks::enqueue(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _queue.push(std::move(work));
    }
    _condition.notify_one();
}

void AsyncTaskPool::ThreadTasks::run() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _condition.wait(lock, [this] { return _stop || !_queue.empty(); });
            // _stop is checked first, so the thread quits even with work still queued.
            if (_stop)
                return;
            work = std::move(_queue.front());
            _queue.pop();
        }
        work();
    }
}

} // namespace cocos2d
