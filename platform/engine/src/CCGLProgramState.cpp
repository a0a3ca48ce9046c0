/*
 * Holds per-program uniform values and shares one state per program through a process-wide map.
 * getOrCreateWithGLProgram finds or creates the shared state and gives the map a reference;
 * removeUnusedSharedStates frees those only the map still holds. The setUniform calls record
 * values by name, and applyUniforms sends them all to GL.
 */
#include "CCGLProgramState.h"

#include "CCGLProgram.h"
#include "GLDevice.h"

#include <unordered_map>

namespace cocos2d {

namespace {
// The shared state of each program; each entry holds one reference.
std::unordered_map<GLProgram*, GLProgramState*>& sharedStates() {
    static auto* states = new std::unordered_map<GLProgram*, GLProgramState*>();
    return *states;
}
} // namespace

GLProgramState::GLProgramState(GLProgram* program) : _program(program) {
    // Each state keeps its program alive until the state is destroyed.
    _program->retain();
}

GLProgramState::~GLProgramState() {
    _program->release();
}

GLProgramState* GLProgramState::create(GLProgram* program) {
    if (program == nullptr)
        return nullptr;
    auto* state = new GLProgramState(program);
    state->autorelease();
    return state;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* program) {
    if (program == nullptr)
        return nullptr;
    auto& states = sharedStates();
    auto it = states.find(program);
    // A found state is returned without adding a reference for the caller.
    if (it != states.end())
        return it->second;
    GLProgramState* state = create(program);
    // The map's own reference, on top of the autoreleased one from create.
    state->retain();
    states.emplace(program, state);
    return state;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& name) {
    return getOrCreateWithGLProgram(GLProgramCache::getInstance()->getGLProgram(name));
}

void GLProgramState::removeUnusedSharedStates() {
    auto& states = sharedStates();
    for (auto it = states.begin(); it != states.end();) {
        // Count 1 means only the map holds it, so this release frees it.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = states.erase(it);
        } else {
            ++it;
        }
    }
}

GLProgramState::Uniform& GLProgramState::uniform(const std::string& name) {
    for (Uniform& u : _uniforms) {
        if (u.name == name)
            return u;
    }
    // Unknown names are appended as a zero float; lookup is a linear scan by name.
    _uniforms.push_back(Uniform{name, 1, false, {0, 0, 0, 0}});
    return _uniforms.back();
}

void GLProgramState::setUniformFloat(const std::string& name, float value) {
    Uniform& u = uniform(name);
    u.components = 1;
    u.isInt = false;
    u.values[0] = value;
}

void GLProgramState::setUniformVec4(const std::string& name, float x, float y, float z, float w) {
    Uniform& u = uniform(name);
    u.components = 4;
    u.isInt = false;
    u.values[0] = x;
    u.values[1] = y;
    u.values[2] = z;
    u.values[3] = w;
}

void GLProgramState::setUniformInt(const std::string& name, int value) {
    Uniform& u = uniform(name);
    u.components = 1;
    u.isInt = true;
    // The int goes into the float slot and is cast back in applyUniforms.
    u.values[0] = static_cast<float>(value);
}

void GLProgramState::applyUniforms() const {
    GLDevice* device = GLDevice::existing();
    if (device == nullptr)
        return;
    const GLFunctions& gl = device->gl();
    // GL uniform calls act on the current program, so the caller must have made _program current
    // first; names the program lacks are skipped.
    for (const Uniform& u : _uniforms) {
        const GLint location = _program->getUniformLocation(u.name);
        if (location < 0)
            continue;
        if (u.isInt)
            gl.Uniform1i(location, static_cast<int>(u.values[0]));
        else if (u.components == 1)
            gl.Uniform1f(location, u.values[0]);
        else
            gl.Uniform4f(location, u.values[0], u.values[1], u.values[2], u.values[3]);
    }
}

} // namespace cocos2d
