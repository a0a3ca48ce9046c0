#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>

namespace cocos2d {

// One worker thread per task type; a task's completion runs on the main thread afterwards.
class AsyncTaskPool {
public:
    using TaskCallBack = std::function<void(void*)>;

    enum class TaskType { TASK_IO, TASK_NETWORK, TASK_OTHER, TASK_MAX_TYPE };

    static AsyncTaskPool* getInstance();
    // Joins the workers; queued tasks that have not started are dropped.
    static void destroyInstance();

    // task runs on the type's worker; callback(callbackParam) is then posted through the
    // scheduler's main-thread queue.
    void enqueue(TaskType type, TaskCallBack callback, void* callbackParam,
                 std::function<void()> task);

private:
    class ThreadTasks {
    public:
        ThreadTasks();
        ~ThreadTasks();
        void enqueue(std::function<void()> work);

    private:
        void run();

        std::mutex _mutex;
        std::condition_variable _condition;
        std::queue<std::function<void()>> _queue;
        bool _stop = false;
        // Last: the worker starts once everything it uses is constructed.
        std::thread _thread;
    };

    ThreadTasks _threadTasks[static_cast<int>(TaskType::TASK_MAX_TYPE)];
};

} // namespace cocos2d
