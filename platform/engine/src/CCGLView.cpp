#include "CCGLView.h"

#include "CCApplication.h"
#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCEventDispatcher.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>

namespace cocos2d {

GLContextAttrs GLView::s_glContextAttrs = {8, 8, 8, 8, 24, 8};

void GLView::setGLContextAttrs(GLContextAttrs& attrs) {
    s_glContextAttrs = attrs;
}

GLContextAttrs GLView::getGLContextAttrs() {
    return s_glContextAttrs;
}

const std::string GLViewImpl::EVENT_WINDOW_CLOSED = "glview_window_closed";

namespace {
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 640;
constexpr unsigned int kGlColorBufferBit = 0x00004000;

bool displayAvailable() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}
} // namespace

GLViewImpl* GLViewImpl::create(const std::string& viewName, bool resizable) {
    GLViewImpl* view = createHeadless(viewName);
    if (displayAvailable())
        view->openWindow(resizable);
    return view;
}

GLViewImpl* GLViewImpl::createHeadless(const std::string& viewName) {
    static uintptr_t lastWin32Window = 0;
    auto* view = new GLViewImpl();
    view->_win32Window = reinterpret_cast<void*>(++lastWin32Window);
    view->_viewName = viewName;
    view->_frameSize = Size(kDefaultWidth, kDefaultHeight);
    view->autorelease();
    return view;
}

GLViewImpl::~GLViewImpl() {
    if (_glContext != nullptr)
        SDL_GL_DeleteContext(_glContext);
    if (_window != nullptr) {
        SDL_DestroyWindow(_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool GLViewImpl::openWindow(bool resizable) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    const GLContextAttrs& attrs = s_glContextAttrs;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencilBits);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    _window = SDL_CreateWindow(_viewName.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               static_cast<int>(_frameSize.width),
                               static_cast<int>(_frameSize.height), flags);
    if (_window == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    _glContext = SDL_GL_CreateContext(_window);
    if (_glContext != nullptr) {
        Configuration::getInstance()->setSupportsETC2(
            SDL_GL_ExtensionSupported("GL_ARB_ES3_compatibility") == SDL_TRUE ||
            SDL_GL_ExtensionSupported("GL_OES_compressed_ETC2_RGB8_texture") == SDL_TRUE);
    }
    return true;
}

void GLViewImpl::setFrameSize(float width, float height) {
    GLView::setFrameSize(width, height);
    if (_window != nullptr)
        SDL_SetWindowSize(_window, static_cast<int>(width), static_cast<int>(height));
}

void GLViewImpl::requestClose() {
    if (_closed)
        return;
    _closed = true;
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(EVENT_WINDOW_CLOSED);
}

void GLViewImpl::end() {
    requestClose();
    if (_window != nullptr)
        SDL_HideWindow(_window);
}

void GLViewImpl::swapBuffers() {
    if (_window == nullptr || _glContext == nullptr)
        return;
    using ClearColorFn = void (*)(float, float, float, float);
    using ClearFn = void (*)(unsigned int);
    static auto clearColor = reinterpret_cast<ClearColorFn>(SDL_GL_GetProcAddress("glClearColor"));
    static auto clear = reinterpret_cast<ClearFn>(SDL_GL_GetProcAddress("glClear"));
    if (clearColor != nullptr && clear != nullptr) {
        clearColor(0.0f, 0.0f, 0.0f, 1.0f);
        clear(kGlColorBufferBit);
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
                GLView::setFrameSize(static_cast<float>(event.window.data1),
                                     static_cast<float>(event.window.data2));
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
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
