#pragma once

#include "ui/UIWidget.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cocos2d {
namespace network {
class Downloader;
} // namespace network

namespace experimental {
namespace ui {

// A web view without a window: it shows no page and runs no JavaScript, but it keeps the
// history, the flags and the interface scheme, and it loads as a browser would report it.
//
// Every load is queued and processed on a later frame. An address in the JavaScript interface
// scheme ("<scheme>:...") goes to the JS callback and loads nothing. Any other load first asks
// the should-start callback (none set: it goes on; false: it stops), then: an HTML string
// finishes with its base address; a "file://" address finishes when the file layer finds the
// file; an "http://" or "https://" address is fetched and finishes on a 2xx status, failing
// otherwise (and when the page is larger than the client's largest download, or comes slower
// than its speed floor); anything else fails. A finished load enters the history. No address is
// ever handed to a shell or a desktop opener. A view destroyed with loads pending cancels them
// and calls nothing.
class WebView : public cocos2d::ui::Widget {
public:
    using ccWebViewCallback = std::function<void(WebView* sender, const std::string& url)>;
    using ShouldStartLoading = std::function<bool(WebView* sender, const std::string& url)>;

    static WebView* create();
    WebView();
    ~WebView() override;

    void setJavascriptInterfaceScheme(const std::string& scheme) { _jsScheme = scheme; }
    const std::string& getJavascriptInterfaceScheme() const { return _jsScheme; }

    void loadHTMLString(const std::string& string, const std::string& baseURL = "");
    void loadURL(const std::string& url);
    // Nothing is cached, so there is nothing to clean.
    void loadURL(const std::string& url, bool cleanCachedData);
    // A file that the file layer finds, as a "file://" address.
    void loadFile(const std::string& fileName);
    // Drops the queued loads and cancels a fetch in flight; nothing is reported for them.
    void stopLoading();
    void reload();
    bool canGoBack() const { return _historyIndex > 0; }
    bool canGoForward() const { return _historyIndex + 1 < static_cast<int>(_history.size()); }
    void goBack();
    void goForward();
    // No JavaScript runs here.
    void evaluateJS(const std::string& js) { (void)js; }

    void setScalesPageToFit(bool scalesPageToFit) { _scalesPageToFit = scalesPageToFit; }
    bool getScalesPageToFit() const { return _scalesPageToFit; }
    void setBounces(bool bounces) { _bounces = bounces; }
    bool getBounces() const { return _bounces; }

    void setOnShouldStartLoading(const ShouldStartLoading& callback) { _onShouldStart = callback; }
    void setOnDidFinishLoading(const ccWebViewCallback& callback) { _onDidFinish = callback; }
    void setOnDidFailLoading(const ccWebViewCallback& callback) { _onDidFail = callback; }
    void setOnJSCallback(const ccWebViewCallback& callback) { _onJSCallback = callback; }
    ShouldStartLoading getOnShouldStartLoading() const { return _onShouldStart; }
    ccWebViewCallback getOnDidFinishLoading() const { return _onDidFinish; }
    ccWebViewCallback getOnDidFailLoading() const { return _onDidFail; }
    ccWebViewCallback getOnJSCallback() const { return _onJSCallback; }

    // The address of the current history entry, or "".
    std::string getURL() const;

private:
    // A page: an address, or an HTML string with its base address.
    struct Page {
        std::string address;
        bool isHTML = false;
        std::string html;
    };
    // Where a finished load leaves the history: a new entry, or the index it moved to.
    static constexpr int kNewEntry = -1;
    struct Load {
        Page page;
        int historyIndex;
    };

    void queue(const Page& page, int historyIndex);
    void processQueued();
    void start(const Load& load);
    void fetch(const Load& load);
    void cancelFetch();
    void finish(const Load& load);
    void fail(const Load& load);
    bool inScheme(const std::string& address, const std::string& scheme) const;

    std::string _jsScheme;
    bool _scalesPageToFit = false;
    bool _bounces = false;
    ShouldStartLoading _onShouldStart;
    ccWebViewCallback _onDidFinish;
    ccWebViewCallback _onDidFail;
    ccWebViewCallback _onJSCallback;

    std::vector<Page> _history;
    int _historyIndex = -1;
    std::deque<Load> _queued;
    bool _scheduled = false;

    // The fetch in flight: its own downloader, so that destroying it cancels the fetch.
    std::unique_ptr<network::Downloader> _fetcher;
    std::unique_ptr<Load> _fetching;
    // Readable by this user only; it lives as long as the fetch.
    std::string _fetchFolder;
};

} // namespace ui
} // namespace experimental
} // namespace cocos2d
