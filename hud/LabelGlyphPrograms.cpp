/*
 * Builds two shader programs that share one vertex shader and are kept in file statics: the plain
 * one draws the texture's alpha as coverage of the vertex colour, and the outline one uses alpha
 * as the fill and red as the border. Where only the border covers a pixel, its colour comes out
 * black, with an opacity of max(fill, border). ensure builds both programs when the plain one is
 * missing. state wraps a program in a GLProgramState that it retains on the first request. release
 * drops all four and nulls them, so the next ensure or state builds them again.
 */
#include "LabelGlyphPrograms.h"

#include "CCGLProgram.h"
#include "CCGLProgramState.h"

using cocos2d::GLProgram;
using cocos2d::GLProgramState;

namespace {

// Positions are multiplied by the projection matrix only.
const char kVertexShader[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
void main() {
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// The glyph's coverage shapes the string's colour and opacity.
const char kPlainFragmentShader[] = R"(
#ifdef GL_ES
precision lowp float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = v_fragmentColor * vec4(1.0, 1.0, 1.0, texture2D(CC_Texture0, v_texCoord).a);
}
)";

// Fill in the string's colour; where only the border covers the pixel, black.
const char kOutlineFragmentShader[] = R"(
#ifdef GL_ES
precision lowp float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
void main() {
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (fontAlpha + outlineAlpha <= 0.0)
        discard;
    gl_FragColor = v_fragmentColor *
                   vec4(fontAlpha, fontAlpha, fontAlpha, max(fontAlpha, outlineAlpha));
}
)";

// Each is held by the reference from new in makeProgram, which release() gives back.
GLProgram* s_plain = nullptr;
GLProgram* s_outline = nullptr;
// The shared states of the two programs, held from their first use until the programs go.
GLProgramState* s_plainState = nullptr;
GLProgramState* s_outlineState = nullptr;

GLProgram* makeProgram(const char* fragmentShader) {
    // Not autoreleased, so the program stays alive until release() releases it.
    auto* program = new GLProgram();
    program->initWithByteArrays(kVertexShader, fragmentShader);
    program->link();
    program->updateUniforms();
    return program;
}

} // namespace

void LabelGlyphPrograms::ensure() {
    // The plain program alone decides whether anything is built.
    if (s_plain != nullptr)
        return;
    // Whatever is left of an outline program goes with its state.
    release();
    s_plain = makeProgram(kPlainFragmentShader);
    s_outline = makeProgram(kOutlineFragmentShader);
}

GLProgramState* LabelGlyphPrograms::state(bool outline) {
    ensure();
    // A reference to the static slot, so the assignment below stores into it.
    GLProgramState*& state = outline ? s_outlineState : s_plainState;
    if (state == nullptr) {
        state = GLProgramState::getOrCreateWithGLProgram(outline ? s_outline : s_plain);
        // The state may come from an engine cache; the retain keeps it until release().
        state->retain();
    }
    return state;
}

void LabelGlyphPrograms::release() {
    // Programs are released before states, and each slot is nulled whether or not it held
    // anything.
    for (GLProgram** program : {&s_plain, &s_outline}) {
        if (*program != nullptr)
            (*program)->release();
        *program = nullptr;
    }
    for (GLProgramState** state : {&s_plainState, &s_outlineState}) {
        if (*state != nullptr)
            (*state)->release();
        *state = nullptr;
    }
}

bool LabelGlyphPrograms::exist() {
    return s_plain != nullptr;
}
