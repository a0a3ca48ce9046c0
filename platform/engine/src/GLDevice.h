#pragma once

// The process's one GL context and the GL entry points the engine calls. Internal to the engine.
#include "CCGL.h"

#include <GLES2/gl2ext.h>

#include <string>

struct SDL_Window;

namespace cocos2d {

// GL entry points, loaded from the context when it is made.
struct GLFunctions {
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
    PFNGLBINDBUFFERPROC BindBuffer;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLBINDTEXTUREPROC BindTexture;
    PFNGLBLENDFUNCPROC BlendFunc;
    PFNGLBUFFERDATAPROC BufferData;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
    PFNGLCLEARPROC Clear;
    PFNGLCLEARCOLORPROC ClearColor;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLDELETEBUFFERSPROC DeleteBuffers;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLDELETEPROGRAMPROC DeleteProgram;
    PFNGLDELETESHADERPROC DeleteShader;
    PFNGLDELETETEXTURESPROC DeleteTextures;
    PFNGLDISABLEPROC Disable;
    PFNGLDRAWELEMENTSPROC DrawElements;
    PFNGLENABLEPROC Enable;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
    PFNGLFINISHPROC Finish;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
    PFNGLGENBUFFERSPROC GenBuffers;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLGENTEXTURESPROC GenTextures;
    PFNGLGETERRORPROC GetError;
    PFNGLGETINTEGERVPROC GetIntegerv;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLGETSTRINGPROC GetString;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLPIXELSTOREIPROC PixelStorei;
    PFNGLREADPIXELSPROC ReadPixels;
    PFNGLSCISSORPROC Scissor;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLTEXIMAGE2DPROC TexImage2D;
    PFNGLTEXPARAMETERIPROC TexParameteri;
    PFNGLTEXSUBIMAGE2DPROC TexSubImage2D;
    PFNGLUNIFORM1FPROC Uniform1f;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLUNIFORM4FPROC Uniform4f;
    PFNGLUNIFORMMATRIX4FVPROC UniformMatrix4fv;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLVIEWPORTPROC Viewport;
    // Fence syncs (GL ES 3.0, GL 3.2, GL_ARB_sync or GL_APPLE_sync; one signature for all);
    // null where the context has none.
    PFNGLFENCESYNCAPPLEPROC FenceSync;
    PFNGLCLIENTWAITSYNCAPPLEPROC ClientWaitSync;
    PFNGLDELETESYNCAPPLEPROC DeleteSync;
};

// The GL context, made on first need and kept for the process: with a display on its video
// driver, without one on SDL's "offscreen" driver (asked for by name). Windows and offscreen
// targets all draw with it. Main thread only.
class GLDevice {
public:
    // The device, made on the first call; null when no GL context can be made (logged once:
    // the engine then runs with the null renderer).
    static GLDevice* get();
    // The device if it was made, without making it.
    static GLDevice* existing();
    // DISPLAY or WAYLAND_DISPLAY names a display, which may still not open.
    static bool displayNamed();

    // The context runs on a display's video driver, where windows show; false on "offscreen".
    bool onDisplay() const;

    const GLFunctions& gl() const { return _gl; }
    bool isES() const { return _isES; }
    int getMaxTextureSize() const { return _maxTextureSize; }
    bool hasFences() const { return _gl.FenceSync != nullptr; }

    // A window that the context can draw into; null when the driver has no windows.
    SDL_Window* createWindow(const std::string& title, int width, int height, bool resizable);
    // Draws into window from now on; null: the device's own hidden surface.
    void makeCurrent(SDL_Window* window);
    // A window is going away: the context moves to the hidden surface if it was drawing there.
    void forgetWindow(SDL_Window* window);

    // State cache: calls reach GL only when the value changes.
    void bindTexture(GLuint name);
    void useProgram(GLuint program);
    void setBlendFunc(GLenum src, GLenum dst);
    void bindFramebuffer(GLuint framebuffer);
    // Forgets a deleted texture so that a new one of the same name is bound again.
    void deleteTexture(GLuint name);
    void deleteProgram(GLuint program);

private:
    GLDevice() = default;
    bool open();
    bool createContext();
    bool loadFunctions();
    void loadFences();

    GLFunctions _gl{};
    SDL_Window* _surface = nullptr;
    SDL_Window* _currentWindow = nullptr;
    void* _context = nullptr;
    bool _isES = true;
    int _maxTextureSize = 0;

    GLuint _boundTexture = 0;
    GLuint _program = 0;
    GLenum _blendSrc = GL_ONE;
    GLenum _blendDst = GL_ZERO;
    bool _blendEnabled = false;
    GLuint _framebuffer = 0;
};

} // namespace cocos2d
