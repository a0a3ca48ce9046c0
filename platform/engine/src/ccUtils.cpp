/*
 * Queues screenshot requests and serves them from one frame read. captureScreen resolves the name
 * against the writable path and queues it. runPendingCaptures reads the view's pixels once, saves
 * them to every queued path and reports each outcome to its callback, while dropPendingCaptures
 * discards the queue unreported.
 */
#include "ccUtils.h"

#include "CCFileUtils.h"
#include "CCGLView.h"
#include "CCImage.h"
#include "CaptureQueue.h"

#include <vector>

namespace cocos2d {

namespace {
struct CaptureRequest {
    std::function<void(bool, const std::string&)> callback;
    std::string path;
};

std::vector<CaptureRequest>& pendingCaptures() {
    static auto* requests = new std::vector<CaptureRequest>();
    return *requests;
}
} // namespace

namespace utils {

void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured,
                   const std::string& filename) {
    FileUtils* files = FileUtils::getInstance();
    std::string path =
        files->isAbsolutePath(filename) ? filename : files->getWritablePath() + filename;
    pendingCaptures().push_back(CaptureRequest{afterCaptured, std::move(path)});
}

} // namespace utils

void runPendingCaptures(GLView* view) {
    if (pendingCaptures().empty())
        return;
    std::vector<CaptureRequest> requests;
    // Taken out first, so a capture queued by a callback waits for the next call instead of
    // joining this loop.
    requests.swap(pendingCaptures());
    std::vector<unsigned char> rgba;
    int width = 0;
    int height = 0;
    // With no view or no pixels, every queued callback gets false.
    const bool haveFrame = view != nullptr && view->readFramePixels(rgba, width, height);
    Image image;
    const bool haveImage =
        haveFrame &&
        image.initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height);
    for (const CaptureRequest& request : requests) {
        const bool saved = haveImage && image.saveToFile(request.path, true);
        if (request.callback)
            request.callback(saved, request.path);
    }
}

void dropPendingCaptures() {
    pendingCaptures().clear();
}

} // namespace cocos2d
