/*
 * Runs the windowless web view's loads through a queue that a scheduler update, keyed on the
 * queue's address, drains. queue appends a load and schedules the update; processQueued starts
 * each load that was waiting when the frame began; start sends each load to the JS callback,
 * finish, fail or fetch. fetch downloads into a private temporary folder with a downloader of its
 * own, whose callbacks tear the fetch down before finishing or failing the stored load. finish
 * moves through the history or extends it.
 */
#include "ui/UIWebView.h"

#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCScheduler.h"
#include "network/CCDownloader.h"

#include <cstdlib>

#include <cctype>
#include <filesystem>

namespace cocos2d {
namespace experimental {
namespace ui {

namespace {
// Given to the downloader together with one task at a time and a ".part" suffix for the partial
// file.
constexpr uint32_t kFetchTimeoutSeconds = 30;
const char kFilePrefix[] = "file://";
} // namespace

WebView* WebView::create() {
    auto* view = new WebView();
    view->init();
    view->autorelease();
    return view;
}

WebView::WebView() = default;

WebView::~WebView() {
    // The update's key is &_queued, the same key that queue and processQueued use.
    if (_scheduled)
        Director::getInstance()->getScheduler()->unscheduleUpdate(&_queued);
    cancelFetch();
}

void WebView::loadHTMLString(const std::string& string, const std::string& baseURL) {
    queue({baseURL, true, string}, kNewEntry);
}

void WebView::loadURL(const std::string& url) {
    queue({url, false, ""}, kNewEntry);
}

void WebView::loadURL(const std::string& url, bool cleanCachedData) {
    (void)cleanCachedData;
    loadURL(url);
}

void WebView::loadFile(const std::string& fileName) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
    // A file the file layer cannot find is queued under its bare name and handled like any other
    // address.
    loadURL(fullPath.empty() ? fileName : kFilePrefix + fullPath);
}

void WebView::stopLoading() {
    _queued.clear();
    cancelFetch();
}

void WebView::reload() {
    // reload, goBack and goForward queue the target index, so finish moves the index instead of
    // adding an entry.
    if (_historyIndex >= 0)
        queue(_history[_historyIndex], _historyIndex);
}

void WebView::goBack() {
    if (canGoBack())
        queue(_history[_historyIndex - 1], _historyIndex - 1);
}

void WebView::goForward() {
    if (canGoForward())
        queue(_history[_historyIndex + 1], _historyIndex + 1);
}

std::string WebView::getURL() const {
    return _historyIndex >= 0 ? _history[_historyIndex].address : "";
}

void WebView::queue(const Page& page, int historyIndex) {
    // Loads queued within one frame run in order on a later frame.
    _queued.push_back({page, historyIndex});
    if (_scheduled)
        return;
    _scheduled = true;
    Director::getInstance()->getScheduler()->scheduleUpdate(&_queued,
                                                            [this](float) { processQueued(); });
}

void WebView::processQueued() {
    // A callback may release the view, and loads it queues wait for the next frame.
    retain();
    // Only the loads present at the start run now; loads that a callback queues wait for the next
    // update, and a stopLoading from a callback empties the queue and ends the loop.
    for (size_t count = _queued.size(); count > 0 && !_queued.empty(); --count) {
        const Load load = _queued.front();
        _queued.pop_front();
        start(load);
    }
    // The update stays scheduled while loads remain queued.
    if (_queued.empty() && _scheduled) {
        _scheduled = false;
        Director::getInstance()->getScheduler()->unscheduleUpdate(&_queued);
    }
    release();
}

bool WebView::inScheme(const std::string& address, const std::string& scheme) const {
    // Example: scheme "app" matches "APP:do" but not "app" or "apps:x"; the colon must come
    // straight after the scheme.
    if (address.size() <= scheme.size() || address[scheme.size()] != ':')
        return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(address[i])) !=
            std::tolower(static_cast<unsigned char>(scheme[i])))
            return false;
    }
    return true;
}

void WebView::start(const Load& load) {
    const std::string& address = load.page.address;
    if (!load.page.isHTML && !_jsScheme.empty() && inScheme(address, _jsScheme)) {
        // Copies: a callback may replace itself.
        if (ccWebViewCallback callback = _onJSCallback)
            callback(this, address);
        return;
    }
    if (ShouldStartLoading shouldStart = _onShouldStart) {
        if (!shouldStart(this, address))
            return;
    }
    if (load.page.isHTML) {
        finish(load);
    } else if (address.compare(0, sizeof kFilePrefix - 1, kFilePrefix) == 0) {
        const std::string path = address.substr(sizeof kFilePrefix - 1);
        if (FileUtils::getInstance()->isFileExist(path))
            finish(load);
        else
            fail(load);
    } else if (inScheme(address, "http") || inScheme(address, "https")) {
        fetch(load);
    } else {
        fail(load);
    }
}

void WebView::fetch(const Load& load) {
    // Only one fetch runs at a time; starting one cancels the previous fetch, whose load is then
    // neither finished nor failed.
    cancelFetch();
    // The page lands in a folder of its own: in the shared temporary folder, another local user
    // could plant a link under a name that can be guessed.
    std::error_code error;
    std::string folder = (std::filesystem::temp_directory_path(error) / "webview-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so folder then holds the name of the created folder.
    if (error || ::mkdtemp(folder.data()) == nullptr) {
        fail(load);
        return;
    }
    _fetchFolder = folder;
    _fetching = std::make_unique<Load>(load);
    // The client's bounds hold: a page larger than the largest download, or slower than the
    // speed floor for the whole time-out, fails.
    _fetcher = std::make_unique<network::Downloader>(
        network::DownloaderHints{1, kFetchTimeoutSeconds, ".part"});
    _fetcher->onFileTaskSuccess = [this](const network::DownloadTask&) {
        // The load is copied before cancelFetch resets _fetching.
        const Load fetched = *_fetching;
        cancelFetch();
        finish(fetched);
    };
    _fetcher->onTaskError = [this](const network::DownloadTask&, int, int, const std::string&) {
        const Load fetched = *_fetching;
        cancelFetch();
        fail(fetched);
    };
    _fetcher->createDownloadFileTask(load.page.address, _fetchFolder + "/page");
}

void WebView::cancelFetch() {
    _fetcher.reset();
    _fetching.reset();
    if (!_fetchFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(_fetchFolder, ignored);
    }
    _fetchFolder.clear();
}

void WebView::finish(const Load& load) {
    if (load.historyIndex == kNewEntry) {
        // A new entry drops every forward entry: from index 1 of 4 entries, entries 2 and 3 go,
        // and the new page becomes index 2.
        _history.resize(static_cast<size_t>(_historyIndex + 1));
        _history.push_back(load.page);
        _historyIndex = static_cast<int>(_history.size()) - 1;
    } else if (load.historyIndex < static_cast<int>(_history.size())) {
        _historyIndex = load.historyIndex;
    }
    if (ccWebViewCallback callback = _onDidFinish)
        callback(this, load.page.address);
}

void WebView::fail(const Load& load) {
    if (ccWebViewCallback callback = _onDidFail)
        callback(this, load.page.address);
}

} // namespace ui
} // namespace experimental
} // namespace cocos2d
