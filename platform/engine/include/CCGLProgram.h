#pragma once

#include "CCGL.h"
#include "CCRef.h"

#include <string>
#include <unordered_map>

namespace cocos2d {

// A linked vertex and fragment shader. The engine declares the uniforms CC_PMatrix (in the
// vertex shader) and CC_Texture0 (in the fragment shader) in front of the given sources, and
// binds the attributes a_position, a_color and a_texCoord. Under desktop GL the precision
// qualifiers are defined away; under GL ES a fragment shader states its own precision.
class GLProgram : public Ref {
public:
    enum { VERTEX_ATTRIB_POSITION = 0, VERTEX_ATTRIB_COLOR = 1, VERTEX_ATTRIB_TEX_COORD = 2 };

    static const char* const ATTRIBUTE_NAME_POSITION;
    static const char* const ATTRIBUTE_NAME_COLOR;
    static const char* const ATTRIBUTE_NAME_TEX_COORD;
    static const char* const UNIFORM_NAME_P_MATRIX;
    static const char* const UNIFORM_NAME_SAMPLER0;

    // Built-in programs of the program cache.
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;

    // Compiled and linked; null when either step fails.
    static GLProgram* createWithByteArrays(const char* vShaderByteArray,
                                           const char* fShaderByteArray);
    GLProgram() = default;
    ~GLProgram() override;

    // Compiles both shaders; a compile error is logged and gives false.
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);
    // A link error is logged and gives false; such a program draws nothing.
    bool link();
    // Looks up the engine's uniforms; the sampler takes texture unit 0.
    void updateUniforms();

    bool isLinked() const { return _linked; }
    GLuint getProgram() const { return _program; }
    GLint getUniformLocation(const std::string& name) const;
    GLint getProjectionMatrixLocation() const { return _projectionLocation; }

private:
    void deleteShaders();

    GLuint _program = 0;
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    bool _linked = false;
    GLint _projectionLocation = -1;
    GLint _samplerLocation = -1;
    mutable std::unordered_map<std::string, GLint> _uniformLocations;
};

// Named programs shared by the whole process; built on first use with a GL context.
class GLProgramCache {
public:
    static GLProgramCache* getInstance();

    // Null when the name is unknown or the program cannot be built.
    GLProgram* getGLProgram(const std::string& name);
    void addGLProgram(GLProgram* program, const std::string& name);

private:
    std::unordered_map<std::string, GLProgram*> _programs;
};

} // namespace cocos2d
