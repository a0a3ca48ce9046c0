/*
 * Owns the process's single GL context and the SDL video setup behind it. get() opens the device
 * once: it tries a real display and falls back on SDL's offscreen driver, then tries GL ES 2.0 or
 * desktop GL 2.1 on a hidden 1x1 window. A failure is remembered, and get() then keeps returning
 * null, which callers treat as the null renderer. After opening, the loaded function table serves
 * every GL call. bindTexture, useProgram, setBlendFunc and bindFramebuffer cache GL state to skip
 * repeated calls, so state changed through the table directly leaves these caches out of step.
 * Views create their windows here and switch the one context between them with makeCurrent.
 */
#include "GLDevice.h"

#include "CCConsole.h"
#include "CCGLView.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace cocos2d {

namespace {
enum class DeviceState { NOT_TRIED, OPEN, FAILED };
// NOT_TRIED until the first get(); FAILED is never retried.
DeviceState s_state = DeviceState::NOT_TRIED;
GLDevice* s_device = nullptr;

bool onOffscreenDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "offscreen") == 0;
}

// "DISPLAY=:0", say, or both variables when both are set.
std::string namedDisplay() {
    std::string named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char* value = std::getenv(variable))
            named += (named.empty() ? "" : ", ") + std::string(variable) + "=" + value;
    }
    return named;
}

// Starts SDL video on the display's driver, or on "offscreen" without a display or when the
// display's driver fails.
bool initVideo() {
    // A video subsystem that is already started is used as it is, with no hints changed.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        return true;
    // SDL would turn SIGINT and SIGTERM into quit events, which a window-less view never reads:
    // the application loop handles them itself, and elsewhere they keep their default action.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // With neither DISPLAY nor WAYLAND_DISPLAY set, the offscreen driver is chosen directly.
    if (GLDevice::displayNamed()) {
        const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (started && !onOffscreenDriver())
            return true;
        // A display that does not open (a stale DISPLAY, say) would leave the user waiting for
        // a window that never comes. SDL may have fallen back on "offscreen" itself.
        log("No window (%s does not open): drawing offscreen", namedDisplay().c_str());
        // Video started, but SDL fell back on offscreen: it is kept rather than started again.
        if (started)
            return true;
    }
    // By name and above the environment: left to itself SDL may pick a driver that hangs.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    // The override is dropped again so that a later start of the video subsystem picks its own
    // driver.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return started;
}

void setContextAttributes(bool es) {
    const GLContextAttrs attrs = GLView::getGLContextAttrs();
    // Resetting first keeps attributes from an earlier call from carrying over. They are set again
    // before each window, since SDL takes them when a GL window or context is made.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 1);
}

template <typename Fn> bool load(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
    return fn != nullptr;
}

// Fence syncs are core from GL ES 3.0 and GL 3.2 on.
bool hasCoreFences(const char* version, bool es) {
    int major = 0;
    int minor = 0;
    if (version == nullptr ||
        std::sscanf(version, es ? "OpenGL ES %d.%d" : "%d.%d", &major, &minor) != 2)
        return false;
    // "OpenGL ES 3.2 Mesa" gives true on ES. On desktop, "2.1 Mesa" gives false and "4.6.0" gives
    // true. A string that does not match the pattern gives false.
    return es ? major >= 3 : major > 3 || (major == 3 && minor >= 2);
}
} // namespace

GLDevice* GLDevice::get() {
    if (s_state == DeviceState::NOT_TRIED) {
        // Opened at most once; on failure the partly built device is deleted, and s_device stays
        // null.
        auto* device = new GLDevice();
        if (device->open()) {
            s_device = device;
            s_state = DeviceState::OPEN;
        } else {
            delete device;
            s_state = DeviceState::FAILED;
            log("No GL context could be made (%s): drawing with the null renderer", SDL_GetError());
        }
    }
    return s_device;
}

GLDevice* GLDevice::existing() {
    return s_device;
}

bool GLDevice::displayNamed() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

bool GLDevice::onDisplay() const {
    return !onOffscreenDriver();
}

bool GLDevice::open() {
    if (!initVideo())
        return false;
    // Each failing step undoes the ones before it, in reverse order.
    if (!createContext()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (!loadFunctions()) {
        SDL_GL_DeleteContext(_context);
        SDL_DestroyWindow(_surface);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    loadFences();
    _gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &_maxTextureSize);
    // Byte alignment lets rows of any width, such as 3-byte RGB888 pixels on an odd width, be
    // uploaded and read without row padding.
    _gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    _gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    _gl.Disable(GL_DEPTH_TEST);
    _gl.Disable(GL_BLEND);
    log("GL: %s, %s (%s driver)", reinterpret_cast<const char*>(_gl.GetString(GL_VERSION)),
        reinterpret_cast<const char*>(_gl.GetString(GL_RENDERER)), SDL_GetCurrentVideoDriver());
    return true;
}

bool GLDevice::createContext() {
    // GL ES 2.0 first, desktop GL 2.1 where the driver has no ES.
    for (bool es : {true, false}) {
        setContextAttributes(es);
        // A hidden 1x1 window is the surface the context stays current on while no view window
        // holds it.
        _surface = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (_surface == nullptr)
            continue;
        _context = SDL_GL_CreateContext(_surface);
        if (_context != nullptr) {
            _isES = es;
            _currentWindow = _surface;
            return true;
        }
        // The window was made with this pass's attributes, so it is made again for the next pass.
        SDL_DestroyWindow(_surface);
        _surface = nullptr;
    }
    return false;
}

bool GLDevice::loadFunctions() {
    GLFunctions& f = _gl;
    // Every function is required: the first one SDL cannot find makes open fail.
    return load(f.ActiveTexture, "glActiveTexture") && load(f.AttachShader, "glAttachShader") &&
           load(f.BindAttribLocation, "glBindAttribLocation") &&
           load(f.BindBuffer, "glBindBuffer") && load(f.BindFramebuffer, "glBindFramebuffer") &&
           load(f.BindTexture, "glBindTexture") && load(f.BlendFunc, "glBlendFunc") &&
           load(f.BufferData, "glBufferData") &&
           load(f.CheckFramebufferStatus, "glCheckFramebufferStatus") && load(f.Clear, "glClear") &&
           load(f.ClearColor, "glClearColor") && load(f.CompileShader, "glCompileShader") &&
           load(f.CreateProgram, "glCreateProgram") && load(f.CreateShader, "glCreateShader") &&
           load(f.DeleteBuffers, "glDeleteBuffers") &&
           load(f.DeleteFramebuffers, "glDeleteFramebuffers") &&
           load(f.DeleteProgram, "glDeleteProgram") && load(f.DeleteShader, "glDeleteShader") &&
           load(f.DeleteTextures, "glDeleteTextures") && load(f.Disable, "glDisable") &&
           load(f.DrawElements, "glDrawElements") && load(f.Enable, "glEnable") &&
           load(f.EnableVertexAttribArray, "glEnableVertexAttribArray") &&
           load(f.Finish, "glFinish") && load(f.FramebufferTexture2D, "glFramebufferTexture2D") &&
           load(f.GenBuffers, "glGenBuffers") && load(f.GenFramebuffers, "glGenFramebuffers") &&
           load(f.GenTextures, "glGenTextures") && load(f.GetError, "glGetError") &&
           load(f.GetIntegerv, "glGetIntegerv") &&
           load(f.GetProgramInfoLog, "glGetProgramInfoLog") &&
           load(f.GetProgramiv, "glGetProgramiv") &&
           load(f.GetShaderInfoLog, "glGetShaderInfoLog") && load(f.GetShaderiv, "glGetShaderiv") &&
           load(f.GetString, "glGetString") && load(f.GetUniformLocation, "glGetUniformLocation") &&
           load(f.LinkProgram, "glLinkProgram") && load(f.PixelStorei, "glPixelStorei") &&
           load(f.ReadPixels, "glReadPixels") && load(f.Scissor, "glScissor") &&
           load(f.ShaderSource, "glShaderSource") && load(f.TexImage2D, "glTexImage2D") &&
           load(f.TexParameteri, "glTexParameteri") && load(f.TexSubImage2D, "glTexSubImage2D") &&
           load(f.Uniform1f, "glUniform1f") && load(f.Uniform1i, "glUniform1i") &&
           load(f.Uniform4f, "glUniform4f") && load(f.UniformMatrix4fv, "glUniformMatrix4fv") &&
           load(f.UseProgram, "glUseProgram") &&
           load(f.VertexAttribPointer, "glVertexAttribPointer") && load(f.Viewport, "glViewport");
}

void GLDevice::loadFences() {
    const char* version = reinterpret_cast<const char*>(_gl.GetString(GL_VERSION));
    GLFunctions& f = _gl;
    bool loaded = false;
    // Core or GL_ARB_sync entry points come first, and suffixed GL_APPLE_sync ones otherwise.
    if (hasCoreFences(version, _isES) || SDL_GL_ExtensionSupported("GL_ARB_sync") == SDL_TRUE)
        loaded = load(f.FenceSync, "glFenceSync") && load(f.ClientWaitSync, "glClientWaitSync") &&
                 load(f.DeleteSync, "glDeleteSync");
    else if (SDL_GL_ExtensionSupported("GL_APPLE_sync") == SDL_TRUE)
        loaded = load(f.FenceSync, "glFenceSyncAPPLE") &&
                 load(f.ClientWaitSync, "glClientWaitSyncAPPLE") &&
                 load(f.DeleteSync, "glDeleteSyncAPPLE");
    // Only FenceSync is cleared after a partial load, so FenceSync is the pointer to test before
    // using fences.
    if (!loaded)
        f.FenceSync = nullptr;
}

SDL_Window* GLDevice::createWindow(const std::string& title, int width, int height,
                                   bool resizable) {
    // Uses the same attributes as the context, so makeCurrent can bind that one context to the new
    // window.
    setContextAttributes(_isES);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                            height, flags);
}

void GLDevice::makeCurrent(SDL_Window* window) {
    // A null window selects the hidden surface.
    SDL_Window* target = window != nullptr ? window : _surface;
    if (target == _currentWindow)
        return;
    // The cache changes only on success; after a failure, the previous window stays recorded as
    // current.
    if (SDL_GL_MakeCurrent(target, _context) == 0)
        _currentWindow = target;
}

void GLDevice::forgetWindow(SDL_Window* window) {
    // Call this before destroying a window: the context moves to the hidden surface, so
    // _currentWindow never names a destroyed window.
    if (window == _currentWindow)
        makeCurrent(nullptr);
}

void GLDevice::bindTexture(GLuint name) {
    // Caches the name bound to GL_TEXTURE_2D on whichever unit is active. A bind made around this
    // cache leaves it stale, so a later bind of the cached name would be skipped.
    if (name == _boundTexture)
        return;
    _gl.BindTexture(GL_TEXTURE_2D, name);
    _boundTexture = name;
}

void GLDevice::useProgram(GLuint program) {
    if (program == _program)
        return;
    _gl.UseProgram(program);
    _program = program;
}

void GLDevice::setBlendFunc(GLenum src, GLenum dst) {
    // GL_ONE, GL_ZERO replaces the destination, so blending is simply switched off. After that
    // pair, (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) enables GL_BLEND and sets the function.
    const bool enable = !(src == GL_ONE && dst == GL_ZERO);
    if (enable != _blendEnabled) {
        if (enable)
            _gl.Enable(GL_BLEND);
        else
            _gl.Disable(GL_BLEND);
        _blendEnabled = enable;
    }
    // The function is sent and cached only while blending is enabled, so re-enabling with the pair
    // last cached skips BlendFunc.
    if (enable && (src != _blendSrc || dst != _blendDst)) {
        _gl.BlendFunc(src, dst);
        _blendSrc = src;
        _blendDst = dst;
    }
}

void GLDevice::bindFramebuffer(GLuint framebuffer) {
    if (framebuffer == _framebuffer)
        return;
    _gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    _framebuffer = framebuffer;
}

void GLDevice::deleteTexture(GLuint name) {
    if (name == 0)
        return;
    _gl.DeleteTextures(1, &name);
    // GL unbinds a deleted texture, so the cache forgets it; otherwise a later bind of a reused
    // name would be skipped.
    if (name == _boundTexture)
        _boundTexture = 0;
}

void GLDevice::deleteProgram(GLuint program) {
    if (program == 0)
        return;
    _gl.DeleteProgram(program);
    // Forgetting the program makes the next useProgram issue the call even if GL reuses the name.
    if (program == _program)
        _program = 0;
}

} // namespace cocos2d
