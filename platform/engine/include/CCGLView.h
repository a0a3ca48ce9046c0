#pragma once

#include "CCGeometry.h"
#include "CCRef.h"

#include <string>

struct SDL_Window;

namespace cocos2d {

struct GLContextAttrs {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};

// The game's view: a window, or nothing at all when no display is available.
class GLView : public Ref {
public:
    static void setGLContextAttrs(GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    virtual bool isOpenGLReady() = 0;
    virtual void end() = 0;
    virtual void swapBuffers() = 0;
    virtual void pollEvents() = 0;
    virtual bool windowShouldClose() = 0;

    const Size& getFrameSize() const { return _frameSize; }
    virtual void setFrameSize(float width, float height) { _frameSize = Size(width, height); }
    void setDesignResolutionSize(float width, float height) { _designSize = Size(width, height); }
    const Size& getDesignResolutionSize() const { return _designSize; }
    const std::string& getViewName() const { return _viewName; }

protected:
    static GLContextAttrs s_glContextAttrs;

    std::string _viewName;
    Size _frameSize;
    Size _designSize;
};

class GLViewImpl : public GLView {
public:
    // Dispatched once, on the main thread, when the game window closes.
    static const std::string EVENT_WINDOW_CLOSED;

    // A window when a display is available, else a view without one.
    static GLViewImpl* create(const std::string& viewName, bool resizable);
    // A view without a window, whatever the display.
    static GLViewImpl* createHeadless(const std::string& viewName);
    ~GLViewImpl() override;

    bool isOpenGLReady() override { return !_closed; }
    void end() override;
    void swapBuffers() override;
    void pollEvents() override;
    bool windowShouldClose() override { return _closed; }
    void setFrameSize(float width, float height) override;

    bool isHeadless() const { return _window == nullptr; }
    SDL_Window* getWindow() const { return _window; }
    // The game window's handle in the Windows layer (launcher notice, input method); unique in
    // the process, never null, a window-less view included.
    void* getWin32Window() const { return _win32Window; }
    // What the window's close button does.
    void requestClose();

private:
    GLViewImpl() = default;
    bool openWindow(bool resizable);

    SDL_Window* _window = nullptr;
    void* _win32Window = nullptr;
    void* _glContext = nullptr;
    bool _closed = false;
    bool _minimized = false;
};

} // namespace cocos2d
