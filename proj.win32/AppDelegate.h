#pragma once

#include "CCApplication.h"

// The application that the engine's loop drives: window set-up, then the script host.
class AppDelegate : private cocos2d::Application {
public:
    // Each delegate is a client of its own: it starts from the first state of the client's
    // singletons, whatever a client before it in the process left there.
    AppDelegate();
    ~AppDelegate() override = default;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initGLContextAttrs() override;
};
