/*
 * Runs the single Application. Construction registers it as the shared instance. run launches the
 * app, then drives the director's main loop at the animation interval until the window closes or a
 * quit signal arrives, and returns the status set by endWithStatus.
 */
#include "CCApplication.h"

#include "CCDirector.h"
#include "CCGLView.h"
#include "QuitSignals.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace cocos2d {

namespace {
Application* s_sharedApplication = nullptr;
}

Application::Application() {
    // Only one Application may exist at a time.
    assert(s_sharedApplication == nullptr);
    s_sharedApplication = this;
}

Application::~Application() {
    assert(s_sharedApplication == this);
    s_sharedApplication = nullptr;
}

Application* Application::getInstance() {
    return s_sharedApplication;
}

void Application::setAnimationInterval(float interval) {
    _animationInterval = interval;
}

bool Application::openURL(const std::string& url) {
    // Hand the address to the desktop's opener without a shell.
    pid_t pid = fork();
    if (pid == 0) {
        // In the child, exec replaces the process; _exit(127) runs only if exec failed, skipping
        // exit handlers. True means only that the fork worked.
        execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid > 0;
}

void Application::endWithStatus(int exitStatus) {
    _exitStatus = exitStatus;
    Director::getInstance()->end();
}

int Application::run() {
    QuitSignals signals;
    initGLContextAttrs();
    if (!applicationDidFinishLaunching())
        return 1;

    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (view == nullptr)
        return 1;
    // Held so the view outlives director->end() through the loop's checks and the final frame.
    view->retain();

    using clock = std::chrono::steady_clock;
    auto nextFrame = clock::now();
    while (!view->windowShouldClose()) {
        // A quit signal closes the view as the window's close button does.
        if (signals.quitRequested()) {
            view->end();
            break;
        }
        const auto interval = std::chrono::duration_cast<clock::duration>(
            std::chrono::duration<double>(director->getAnimationInterval()));
        const auto now = clock::now();
        if (now < nextFrame) {
            std::this_thread::sleep_until(nextFrame);
            continue;
        }
        // Frames fall due on a fixed step. A late frame restarts the schedule from now rather than
        // running a burst of frames to catch up.
        nextFrame = std::max(nextFrame + interval, now);
        director->mainLoop();
    }
    // The window went first (closed, or a quit signal): let the director finish its work.
    if (director->getOpenGLView() != nullptr) {
        director->end();
        director->mainLoop();
    }
    view->release();
    return _exitStatus;
}

} // namespace cocos2d
