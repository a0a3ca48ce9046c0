#include "AppDelegate.h"

#include <windows.h>

int APIENTRY wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine,
                      int nCmdShow) {
    (void)hInstance;
    (void)hPrevInstance;
    (void)lpCmdLine;
    (void)nCmdShow;
    // Constructing the delegate makes it the engine's application instance.
    AppDelegate app;
    return cocos2d::Application::getInstance()->run();
}
