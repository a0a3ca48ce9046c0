/*
 * Builds GL shader programs from source text and caches them by name. createWithByteArrays runs
 * initWithByteArrays to compile both stages into a fresh program object, link to bind the fixed
 * attribute slots and link, then updateUniforms to find the projection and sampler locations.
 * GLProgramCache builds the two programs it knows on first request from one shared vertex shader
 * and holds one reference per stored name.
 */
#include "CCGLProgram.h"

#include "CCConsole.h"
#include "GLDevice.h"

#include <string>
#include <vector>

namespace cocos2d {

const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* const GLProgram::UNIFORM_NAME_P_MATRIX = "CC_PMatrix";
const char* const GLProgram::UNIFORM_NAME_SAMPLER0 = "CC_Texture0";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP =
    "ShaderPositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR =
    "ShaderPositionLengthTextureColor";

namespace {
// Both fragment shaders run behind this vertex shader; CC_PMatrix and CC_Texture0 come from the
// prefix compileShader adds, not from these sources.
const char* const kVertexPositionTextureColor = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* const kFragmentPositionTextureColor = R"(
#ifdef GL_ES
precision lowp float;
#endif
varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
}
)";

// The texture coordinate holds the distance from a shape's spine, 1 at its edge.
const char* const kFragmentPositionLengthTextureColor = R"(
#ifdef GL_ES
precision lowp float;
#endif
varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
    gl_FragColor = v_fragmentColor * step(0.0, 1.0 - length(v_texCoord));
}
)";

GLuint compileShader(const GLFunctions& gl, bool es, GLenum type, const char* source) {
    // Desktop GLSL lacks the ES precision words, so they are defined away there. Each stage then
    // gets the one uniform its source uses without declaring it.
    const std::string prefix =
        std::string(es ? "" : "#define lowp\n#define mediump\n#define highp\n") +
        (type == GL_VERTEX_SHADER ? "uniform mat4 CC_PMatrix;\n"
                                  : "uniform sampler2D CC_Texture0;\n");
    const char* sources[] = {prefix.c_str(), source};
    const GLuint shader = gl.CreateShader(type);
    gl.ShaderSource(shader, 2, sources, nullptr);
    gl.CompileShader(shader);
    GLint status = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return shader;
    // The log is cut to 1023 characters. The failed shader is deleted and 0 tells the caller it
    // did not compile.
    char info[1024] = {};
    gl.GetShaderInfoLog(shader, sizeof(info), nullptr, info);
    log("GLProgram: %s shader does not compile: %s",
        type == GL_VERTEX_SHADER ? "vertex" : "fragment", info);
    gl.DeleteShader(shader);
    return 0;
}
} // namespace

GLProgram* GLProgram::createWithByteArrays(const char* vShaderByteArray,
                                           const char* fShaderByteArray) {
    auto* program = new GLProgram();
    // The order matters: link needs both compiled shaders and updateUniforms needs a linked
    // program.
    if (program->initWithByteArrays(vShaderByteArray, fShaderByteArray) && program->link()) {
        program->updateUniforms();
        program->autorelease();
        return program;
    }
    // Deleting frees whatever shaders and program object the failed steps made.
    delete program;
    return nullptr;
}

GLProgram::~GLProgram() {
    deleteShaders();
    // When GLDevice::existing gives null, GL objects are left alone.
    if (GLDevice* device = GLDevice::existing())
        device->deleteProgram(_program);
}

void GLProgram::deleteShaders() {
    GLDevice* device = GLDevice::existing();
    if (device == nullptr)
        return;
    // Both handles go to 0 even when nothing is deleted, so later checks treat them as gone.
    for (GLuint* shader : {&_vertShader, &_fragShader}) {
        if (*shader != 0)
            device->gl().DeleteShader(*shader);
        *shader = 0;
    }
}

bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray) {
    GLDevice* device = GLDevice::get();
    if (device == nullptr || vShaderByteArray == nullptr || fShaderByteArray == nullptr)
        return false;
    const GLFunctions& gl = device->gl();
    // Reinitialising drops the old shaders, program, link flag and cached uniform locations.
    deleteShaders();
    device->deleteProgram(_program);
    _linked = false;
    _uniformLocations.clear();
    _program = gl.CreateProgram();
    _vertShader = compileShader(gl, device->isES(), GL_VERTEX_SHADER, vShaderByteArray);
    _fragShader = compileShader(gl, device->isES(), GL_FRAGMENT_SHADER, fShaderByteArray);
    // On failure the program object and any compiled shader stay in the members until the
    // destructor or the next init deletes them.
    if (_vertShader == 0 || _fragShader == 0)
        return false;
    gl.AttachShader(_program, _vertShader);
    gl.AttachShader(_program, _fragShader);
    return true;
}

bool GLProgram::link() {
    GLDevice* device = GLDevice::existing();
    if (device == nullptr || _program == 0 || _vertShader == 0 || _fragShader == 0)
        return false;
    const GLFunctions& gl = device->gl();
    // Attribute bindings only take effect at link time, so they come first; every program built
    // here uses the same VERTEX_ATTRIB_* slots.
    gl.BindAttribLocation(_program, VERTEX_ATTRIB_POSITION, ATTRIBUTE_NAME_POSITION);
    gl.BindAttribLocation(_program, VERTEX_ATTRIB_COLOR, ATTRIBUTE_NAME_COLOR);
    gl.BindAttribLocation(_program, VERTEX_ATTRIB_TEX_COORD, ATTRIBUTE_NAME_TEX_COORD);
    gl.LinkProgram(_program);
    // Because this zeroes the shaders, a second link without a new initWithByteArrays returns
    // false.
    deleteShaders();
    GLint status = GL_FALSE;
    gl.GetProgramiv(_program, GL_LINK_STATUS, &status);
    _linked = status == GL_TRUE;
    if (!_linked) {
        char info[1024] = {};
        gl.GetProgramInfoLog(_program, sizeof(info), nullptr, info);
        log("GLProgram: link failed: %s", info);
    }
    return _linked;
}

void GLProgram::updateUniforms() {
    GLDevice* device = GLDevice::existing();
    if (device == nullptr || !_linked)
        return;
    const GLFunctions& gl = device->gl();
    _projectionLocation = gl.GetUniformLocation(_program, UNIFORM_NAME_P_MATRIX);
    _samplerLocation = gl.GetUniformLocation(_program, UNIFORM_NAME_SAMPLER0);
    // GL reports -1 for a uniform the shader does not use. Uniform1i acts on the current program,
    // so the program is made current first and stays current; the sampler reads texture unit 0.
    if (_samplerLocation >= 0) {
        device->useProgram(_program);
        gl.Uniform1i(_samplerLocation, 0);
    }
}

GLint GLProgram::getUniformLocation(const std::string& name) const {
    GLDevice* device = GLDevice::existing();
    if (device == nullptr || !_linked)
        return -1;
    // Lookups are cached per name, misses included, until the next initWithByteArrays.
    auto it = _uniformLocations.find(name);
    if (it == _uniformLocations.end())
        it =
            _uniformLocations.emplace(name, device->gl().GetUniformLocation(_program, name.c_str()))
                .first;
    return it->second;
}

GLProgramCache* GLProgramCache::getInstance() {
    // Created on first use and never destroyed.
    static GLProgramCache* instance = new GLProgramCache();
    return instance;
}

GLProgram* GLProgramCache::getGLProgram(const std::string& name) {
    auto it = _programs.find(name);
    // A cached program is returned without adding a reference for the caller.
    if (it != _programs.end())
        return it->second;
    const char* fragment = nullptr;
    if (name == GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP)
        fragment = kFragmentPositionTextureColor;
    else if (name == GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR)
        fragment = kFragmentPositionLengthTextureColor;
    // Other names are only found once addGLProgram has stored them.
    if (fragment == nullptr)
        return nullptr;
    GLProgram* program = GLProgram::createWithByteArrays(kVertexPositionTextureColor, fragment);
    if (program != nullptr)
        addGLProgram(program, name);
    return program;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& name) {
    if (program == nullptr)
        return;
    // Retaining before releasing keeps a program alive when it is added again under the same name:
    // its count goes up one, then down one.
    program->retain();
    auto [it, inserted] = _programs.emplace(name, program);
    if (!inserted) {
        it->second->release();
        it->second = program;
    }
}

} // namespace cocos2d
