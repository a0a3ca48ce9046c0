#pragma once

#include "CCGL.h"
#include "CCRef.h"

#include <string>
#include <vector>

namespace cocos2d {

class GLProgram;

// A program with uniform values of its own; it retains its program. Draws with equal states
// batch together.
class GLProgramState : public Ref {
public:
    // One state per program, shared by every caller.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* program);
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& name);
    // A state of its own.
    static GLProgramState* create(GLProgram* program);
    ~GLProgramState() override;

    GLProgram* getGLProgram() const { return _program; }

    void setUniformFloat(const std::string& name, float value);
    void setUniformVec4(const std::string& name, float x, float y, float z, float w);
    void setUniformInt(const std::string& name, int value);

    // Sets the uniform values on the program in use.
    void applyUniforms() const;

    // Forgets the shared states that only the sharing holds (Director::purgeCachedData).
    static void removeUnusedSharedStates();

private:
    explicit GLProgramState(GLProgram* program);
    struct Uniform {
        std::string name;
        int components;
        bool isInt;
        float values[4];
    };
    Uniform& uniform(const std::string& name);

    GLProgram* _program;
    std::vector<Uniform> _uniforms;
};

} // namespace cocos2d
