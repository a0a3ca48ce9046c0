/*
 * Maps a design resolution onto the window's frame and drives an SDL window, or an offscreen
 * target when there is none. GLView turns the frame size, design size and resolution policy into
 * scale factors and a centred viewport, recomputed on each change. In GLViewImpl, beginFrame binds
 * and clears the target, and swapBuffers presents it or, without a window, tells the pacer the
 * frame is done. pollEvents turns SDL events into close requests, size changes and background or
 * foreground calls.
 */
#include "CCGLView.h"

#include "CCApplication.h"
#include "CCConsole.h"
#include "CCDirector.h"
#include "CCEventDispatcher.h"
#include "CCRenderer.h"
#include "GLDevice.h"
#include "GLRenderBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>

namespace cocos2d {

GLContextAttrs GLView::s_glContextAttrs = {8, 8, 8, 8, 24, 8};

void GLView::setGLContextAttrs(GLContextAttrs& attrs) {
    s_glContextAttrs = attrs;
}

GLContextAttrs GLView::getGLContextAttrs() {
    return s_glContextAttrs;
}

void GLView::setFrameSize(float width, float height) {
    _frameSize = Size(width, height);
    updateDesignResolutionSize();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // A size that is no positive finite number would leave no scale and no viewport.
    if (!(width > 0.0f && std::isfinite(width)) || !(height > 0.0f && std::isfinite(height)) ||
        policy == ResolutionPolicy::UNKNOWN)
        return;
    // Rejected calls leave the previous design size and policy in place.
    _requestedDesignSize = Size(width, height);
    _resolutionPolicy = policy;
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize() {
    // With no policy or an empty frame, design equals frame at scale 1.
    if (_resolutionPolicy == ResolutionPolicy::UNKNOWN || _frameSize.width <= 0.0f ||
        _frameSize.height <= 0.0f) {
        _designSize = _frameSize;
        _scaleX = _scaleY = 1.0f;
        _viewPortRect = Rect(0, 0, _frameSize.width, _frameSize.height);
        return;
    }
    _designSize = _requestedDesignSize;
    // E.g. frame 1280 × 720 and design 960 × 640 give scaleX 1.333 and scaleY 1.125.
    _scaleX = _frameSize.width / _designSize.width;
    _scaleY = _frameSize.height / _designSize.height;
    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        // Fills the frame and crops: 1.333 gives a 1280 × 853 viewport starting at about y −67.
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        // Fits inside with bars: 1.125 gives 1080 × 720 at x 100.
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // The design width follows the frame: ceil(1280 / 1.125) = 1138.
        _designSize.width = std::ceil(_frameSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        // ceil(720 / 1.333) = 540, so the viewport is 1280 × 720.
        _designSize.height = std::ceil(_frameSize.height / _scaleY);
        break;
    // Other policies keep the two scales apart and stretch design to frame.
    default:
        break;
    }
    const float viewW = _designSize.width * _scaleX;
    const float viewH = _designSize.height * _scaleY;
    // Centres the scaled design in the frame; a negative origin means it overflows.
    _viewPortRect =
        Rect((_frameSize.width - viewW) / 2, (_frameSize.height - viewH) / 2, viewW, viewH);
}

Size GLView::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Size(_frameSize.width / _scaleX, _frameSize.height / _scaleY);
    return _designSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        const Size visible = getVisibleSize();
        // With the example, (640 − 540) / 2 puts the origin at (0, 50).
        return Vec2((_designSize.width - visible.width) / 2,
                    (_designSize.height - visible.height) / 2);
    }
    return Vec2::ZERO;
}

void GLView::setViewNameAsAppName() {
    // The GNU C library variable holding the running program's name without its directory.
    setViewName(program_invocation_short_name);
}

const std::string GLViewImpl::EVENT_WINDOW_CLOSED = "glview_window_closed";

namespace {
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 640;
} // namespace

GLViewImpl* GLViewImpl::create(const std::string& viewName, bool resizable) {
    GLViewImpl* view = createHeadless(viewName);
    // Without a display no context is made yet; with one that does not open, SDL runs on
    // "offscreen" and the view stays window-less.
    if (GLDevice::displayNamed()) {
        if (const GLDevice* device = GLDevice::get(); device != nullptr && device->onDisplay())
            view->openWindow(resizable);
    }
    return view;
}

GLViewImpl* GLViewImpl::createHeadless(const std::string& viewName) {
    static uintptr_t lastWin32Window = 0;
    auto* view = new GLViewImpl();
    // A distinct nonzero counter value per view, not an address.
    view->_win32Window = reinterpret_cast<void*>(++lastWin32Window);
    view->_viewName = viewName;
    // _window is still null here, so this only sets the frame and the design scale.
    view->setFrameSize(kDefaultWidth, kDefaultHeight);
    view->autorelease();
    return view;
}

GLViewImpl::~GLViewImpl() {
    // Reset here so they go before the window is forgotten and destroyed, not after the body as
    // member destruction would order it.
    _pacer.reset();
    _offscreen.reset();
    if (_window != nullptr) {
        if (GLDevice* device = GLDevice::existing())
            device->forgetWindow(_window);
        SDL_DestroyWindow(_window);
    }
}

bool GLViewImpl::openWindow(bool resizable) {
    GLDevice* device = GLDevice::get();
    if (device == nullptr)
        return false;
    _window = device->createWindow(_viewName, static_cast<int>(_frameSize.width),
                                   static_cast<int>(_frameSize.height), resizable);
    if (_window == nullptr) {
        // The view stays usable and draws offscreen, as beginFrame binds an offscreen target while
        // _window is null.
        log("No window (%s): drawing offscreen", SDL_GetError());
        return false;
    }
    return true;
}

void GLViewImpl::setFrameSize(float width, float height) {
    if (_window == nullptr) {
        GLView::setFrameSize(width, height);
        return;
    }
    SDL_SetWindowSize(_window, static_cast<int>(width), static_cast<int>(height));
    // A fullscreen window keeps its size and reports no change: the frame is what it has.
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(_window, &windowWidth, &windowHeight);
    GLView::setFrameSize(static_cast<float>(windowWidth), static_cast<float>(windowHeight));
}

void GLViewImpl::setViewName(const std::string& viewName) {
    GLView::setViewName(viewName);
    if (_window != nullptr)
        SDL_SetWindowTitle(_window, viewName.c_str());
}

void GLViewImpl::setFullscreen() {
    if (_window != nullptr)
        SDL_SetWindowFullscreen(_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool GLViewImpl::beginFrame(Renderer* renderer) {
    // A closed view or no device detaches the backend and draws nothing.
    GLDevice* device = _closed ? nullptr : GLDevice::get();
    if (device == nullptr) {
        renderer->setBackend(nullptr);
        return false;
    }
    const int width = static_cast<int>(_frameSize.width);
    const int height = static_cast<int>(_frameSize.height);
    device->makeCurrent(_window);
    if (_window != nullptr) {
        device->bindFramebuffer(0);
    } else {
        // Made on the first window-less frame, the pacer with it, so swapBuffers can rely on it
        // after a begun frame.
        if (_offscreen == nullptr) {
            _offscreen = std::make_unique<OffscreenTarget>(device);
            _pacer = std::make_unique<FramePacer>(device);
        }
        if (!_offscreen->bind(width, height)) {
            renderer->setBackend(nullptr);
            return false;
        }
    }
    const GLFunctions& gl = device->gl();
    // Clear is not limited by the viewport, so the bars outside it come out black.
    gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl.Viewport(static_cast<GLint>(_viewPortRect.origin.x),
                static_cast<GLint>(_viewPortRect.origin.y),
                static_cast<GLsizei>(_viewPortRect.size.width),
                static_cast<GLsizei>(_viewPortRect.size.height));
    renderer->setBackend(GLRenderBackend::get());
    // Tells readFramePixels and swapBuffers that a frame was begun.
    _frameBegun = true;
    return true;
}

bool GLViewImpl::readFramePixels(std::vector<unsigned char>& rgba, int& width, int& height) {
    GLDevice* device = GLDevice::existing();
    if (device == nullptr)
        return false;
    if (_window == nullptr)
        return _offscreen != nullptr && _offscreen->read(rgba, width, height);
    // The back buffer holds the frame until it is swapped.
    if (!_frameBegun)
        return false;
    device->makeCurrent(_window);
    device->bindFramebuffer(0);
    // The drawable size can differ from the window size on high-DPI displays, and the read covers
    // the whole drawable.
    SDL_GL_GetDrawableSize(_window, &width, &height);
    readFramebuffer(device, 0, 0, width, height, rgba);
    return true;
}

void GLViewImpl::requestClose() {
    if (_closed)
        return;
    // Set before dispatching, so the event fires once and later beginFrame calls refuse.
    _closed = true;
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(EVENT_WINDOW_CLOSED);
}

void GLViewImpl::end() {
    requestClose();
    // The window is only hidden; the destructor destroys it.
    if (_window != nullptr)
        SDL_HideWindow(_window);
}

void GLViewImpl::swapBuffers() {
    const bool begun = _frameBegun;
    // Cleared before any early return, so the next frame starts unbegun.
    _frameBegun = false;
    if (_window == nullptr) {
        // No swap to pace the frames: the pacer keeps the rasteriser's queue short.
        if (begun)
            _pacer->frameDone();
        return;
    }
    GLDevice* device = GLDevice::existing();
    if (device == nullptr)
        return;
    if (!begun) {
        // Nothing was drawn: show an empty frame.
        device->makeCurrent(_window);
        device->bindFramebuffer(0);
        device->gl().ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        device->gl().Clear(GL_COLOR_BUFFER_BIT);
    }
    SDL_GL_SwapWindow(_window);
}

void GLViewImpl::pollEvents() {
    if (_window == nullptr)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) {
            requestClose();
        } else if (event.type == SDL_WINDOWEVENT) {
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                requestClose();
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // The base setter takes the size SDL already applied, without the override's
                // resize.
                GLView::setFrameSize(static_cast<float>(event.window.data1),
                                     static_cast<float>(event.window.data2));
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                // The flag pairs each background call with a single foreground call on restore.
                if (!_minimized && Application::getInstance() != nullptr) {
                    _minimized = true;
                    Application::getInstance()->applicationDidEnterBackground();
                }
                break;
            case SDL_WINDOWEVENT_RESTORED:
                if (_minimized && Application::getInstance() != nullptr) {
                    _minimized = false;
                    Application::getInstance()->applicationWillEnterForeground();
                }
                break;
            default:
                break;
            }
        }
    }
}

} // namespace cocos2d
