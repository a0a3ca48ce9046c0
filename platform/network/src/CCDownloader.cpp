/*
 * Builds download tasks, hands them to CurlTransfers, and carries each task's end back to the main
 * thread. Progress goes to onTaskProgress straight from the transfer thread, while ends pass
 * through deliver, which queues a closure on the scheduler. Those closures hold the shared
 * Delivery, not the downloader, so one that runs after destruction finds alive false and reports
 * nothing.
 */
#include "network/CCDownloader.h"

#include "CCDirector.h"
#include "CCScheduler.h"
#include "CurlTransfers.h"

namespace cocos2d {
namespace network {

// What the queued reports of a downloader reach; main thread only.
struct Downloader::Delivery {
    Downloader* owner;
    // Set false by the destructor, before any closure still queued can read it.
    bool alive;
};

Downloader::Downloader(const DownloaderHints& hints)
    : _delivery(std::make_shared<Delivery>(Delivery{this, true})) {
    // Both lambdas capture this; the destructor resets _transfers, whose stop joins the transfer
    // thread, so neither runs after that.
    _transfers = std::make_unique<CurlTransfers>(
        hints,
        [this](const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
               int64_t totalBytesExpected) {
            if (onTaskProgress)
                onTaskProgress(task, bytesReceived, totalBytesReceived, totalBytesExpected);
        },
        [this](std::shared_ptr<const DownloadTask> task, const TransferOutcome& outcome) {
            deliver(std::move(task), outcome);
        });
}

Downloader::~Downloader() {
    _delivery->alive = false;
    _transfers.reset();
}

std::shared_ptr<const DownloadTask>
Downloader::createDownloadFileTask(const std::string& srcUrl, const std::string& storagePath,
                                   const std::string& identifier,
                                   std::optional<uint64_t> maxFileSize) {
    auto task = std::make_shared<DownloadTask>();
    task->identifier = identifier;
    task->requestURL = srcUrl;
    task->storagePath = storagePath;
    task->maxFileSize = maxFileSize;
    // Bad input never reaches the transfers but is still reported through deliver, like any other
    // end.
    if (srcUrl.empty() || storagePath.empty())
        deliver(task, {DownloadTask::ERROR_INVALID_PARAMS, 0, "empty URL or storage path"});
    else
        _transfers->add(task);
    return task;
}

void Downloader::deliver(std::shared_ptr<const DownloadTask> task, const TransferOutcome& outcome) {
    // A shared copy keeps Delivery alive in the closure after the downloader is gone.
    std::shared_ptr<Delivery> delivery = _delivery;
    Director::getInstance()->getScheduler()->performFunctionInCocosThread(
        [delivery, task, outcome] {
            if (!delivery->alive)
                return;
            // Copies: a callback may destroy the downloader.
            Downloader* owner = delivery->owner;
            if (outcome.errorCode == DownloadTask::ERROR_NO_ERROR) {
                auto callback = owner->onFileTaskSuccess;
                if (callback)
                    callback(*task);
            } else {
                auto callback = owner->onTaskError;
                if (callback)
                    callback(*task, outcome.errorCode, outcome.errorCodeInternal, outcome.message);
            }
        });
}

} // namespace network
} // namespace cocos2d
