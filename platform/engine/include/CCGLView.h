#pragma once

#include "CCGeometry.h"
#include "CCRef.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace cocos2d {

class Renderer;
class OffscreenTarget;
class FramePacer;

// How the design area maps onto the frame.
enum class ResolutionPolicy {
    // Stretched to the frame; x and y scales differ.
    EXACT_FIT,
    // Fills the frame at one scale; parts of the design area may fall outside.
    NO_BORDER,
    // Whole design area at one scale; the frame may show borders.
    SHOW_ALL,
    // The design height fills the frame; the design width follows the frame's shape.
    FIXED_HEIGHT,
    // The design width fills the frame; the design height follows the frame's shape.
    FIXED_WIDTH,
    UNKNOWN,
};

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

    // In pixels.
    const Size& getFrameSize() const { return _frameSize; }
    virtual void setFrameSize(float width, float height);
    // The size the scene is laid out in (Director::getWinSize); the frame size until set.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return _designSize; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // Where the design area lands in the frame, in pixels, origin bottom-left.
    const Rect& getViewPortRect() const { return _viewPortRect; }
    // The part of the design area that the frame shows.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    virtual void setViewName(const std::string& viewName) { _viewName = viewName; }
    const std::string& getViewName() const { return _viewName; }
    // Takes the process's name as the view name.
    virtual void setViewNameAsAppName();
    // Covers the whole display; nothing without a window.
    virtual void setFullscreen() {}

    // Frame drawing (Director): the renderer's backend is set, the target cleared; false while
    // nothing can be drawn (the renderer then keeps the null backend).
    virtual bool beginFrame(Renderer* renderer) = 0;
    // After the scene is drawn, before the buffers swap.
    virtual void endFrame() {}
    // The last drawn frame, RGBA top row first, frame-sized; false when there is none.
    virtual bool readFramePixels(std::vector<unsigned char>& rgba, int& width, int& height) = 0;

protected:
    void updateDesignResolutionSize();

    static GLContextAttrs s_glContextAttrs;

    std::string _viewName;
    Size _frameSize;
    Size _designSize;
    // What the size was set to; FIXED_* policies derive one side of _designSize from the frame.
    Size _requestedDesignSize;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    Rect _viewPortRect;
};

class GLViewImpl : public GLView {
public:
    // Dispatched once, on the main thread, when the game window closes.
    static const std::string EVENT_WINDOW_CLOSED;

    // A window when a display is available, else a view without one.
    static GLViewImpl* create(const std::string& viewName, bool resizable);
    // A view without a window, whatever the display; it draws into an offscreen framebuffer.
    static GLViewImpl* createHeadless(const std::string& viewName);
    ~GLViewImpl() override;

    // Gives a window-less view its window, on whichever video driver runs (the offscreen one
    // too, where tests drive the window); false when none opens.
    bool openWindow(bool resizable);

    bool isOpenGLReady() override { return !_closed; }
    void end() override;
    void swapBuffers() override;
    void pollEvents() override;
    bool windowShouldClose() override { return _closed; }
    void setFrameSize(float width, float height) override;
    void setViewName(const std::string& viewName) override;
    void setFullscreen() override;
    bool beginFrame(Renderer* renderer) override;
    bool readFramePixels(std::vector<unsigned char>& rgba, int& width, int& height) override;

    bool isHeadless() const { return _window == nullptr; }
    SDL_Window* getWindow() const { return _window; }
    // The game window's handle in the Windows layer (launcher notice, input method); unique in
    // the process, never null, a window-less view included.
    void* getWin32Window() const { return _win32Window; }
    // What the window's close button does.
    void requestClose();

private:
    GLViewImpl() = default;

    SDL_Window* _window = nullptr;
    void* _win32Window = nullptr;
    std::unique_ptr<OffscreenTarget> _offscreen;
    std::unique_ptr<FramePacer> _pacer;
    bool _frameBegun = false;
    bool _closed = false;
    bool _minimized = false;
};

} // namespace cocos2d
