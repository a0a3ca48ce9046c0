/*
 * Tests shader programs on sprites and the engine services around them. It covers a program
 * state's uniform reaching the drawn pixels, a state holding a reference to its program, and
 * compile and link failures being logged and drawing nothing. It also covers the texture cache
 * purge and the view's name and frame size. Both shaders are built through GLProgram from the GLSL
 * sources below.
 */
#include "SceneFixture.h"

#include <cerrno>

using namespace cocos2d;
using testsupport::rgba;

namespace {
// This source uses CC_PMatrix, and the fragment source uses CC_Texture0, without declaring them,
// so both compile only where the program supplies those names.
const char* const kVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = CC_PMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// The texture's alpha in a colour of the state's own.
const char* const kTinted = R"(
#ifdef GL_ES
precision lowp float;
#endif
uniform vec4 u_tint;
varying mediump vec2 v_texCoord;
void main() {
    gl_FragColor = vec4(u_tint.rgb, texture2D(CC_Texture0, v_texCoord).a);
}
)";
} // namespace

using ProgramTest = SceneFixture;

TEST_F(ProgramTest, SpritesDrawWithTheirProgramStateAndItsUniforms) {
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, kTinted);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    EXPECT_EQ(state->getGLProgram(), program);
    // The tint is green at full alpha. On the opaque red texture, the fragment shader therefore
    // yields pure green, which the frame check below expects.
    state->setUniformVec4("u_tint", 0, 1, 0, 1);
    // Two calls with one program are expected to return the same state object.
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(program),
              GLProgramState::getOrCreateWithGLProgram(program));

    Sprite* sprite = solidSprite(4, 4, rgba(200, 10, 10));
    sprite->setPosition(20, 20);
    sprite->setGLProgramState(state);
    scene->addChild(sprite);
    Sprite* plain = solidSprite(4, 4, rgba(200, 10, 10));
    plain->setPosition(40, 20);
    scene->addChild(plain);
    const testsupport::Pixels frame = drawFrame();
    EXPECT_EQ(frame.fromBottom(20, 20), rgba(0, 255, 0));
    EXPECT_EQ(frame.fromBottom(40, 20), rgba(200, 10, 10));
}

TEST_F(ProgramTest, AStateKeepsItsProgramAlive) {
    auto* program = new GLProgram();
    ASSERT_TRUE(program->initWithByteArrays(kVertex, kTinted));
    ASSERT_TRUE(program->link());
    GLProgramState* state = GLProgramState::create(program);
    // One reference comes from new and one is taken by the state.
    EXPECT_EQ(program->getReferenceCount(), 2u);
    program->release();
    // After the creator's release, the state's reference alone keeps the program alive and linked.
    EXPECT_TRUE(state->getGLProgram()->isLinked());
}

TEST_F(ProgramTest, ShaderErrorsAreLoggedAndDrawNothing) {
    EXPECT_EQ(GLProgram::createWithByteArrays(kVertex, "void main() { nonsense; }"), nullptr);
    EXPECT_TRUE(host.log().contains("does not compile"));

    // Compiles, but the stages disagree on a varying's type: the link fails.
    auto* program = new GLProgram();
    program->autorelease();
    ASSERT_TRUE(program->initWithByteArrays(
        kVertex, "#ifdef GL_ES\nprecision lowp float;\n#endif\nvarying mediump vec3 v_texCoord;\n"
                 "void main() { gl_FragColor = vec4(v_texCoord, 1.0); }"));
    EXPECT_FALSE(program->link());
    EXPECT_TRUE(host.log().contains("link failed"));
    Sprite* sprite = solidSprite(4, 4, rgba(200, 10, 10));
    sprite->setPosition(20, 20);
    sprite->setGLProgramState(GLProgramState::create(program));
    scene->addChild(sprite);
    // An empty PixelRect means no pixel differs from black.
    EXPECT_EQ(testsupport::boundsOfNot(drawFrame(), rgba(0, 0, 0)), testsupport::PixelRect{});
}

TEST_F(ProgramTest, PurgeDropsTexturesNothingUses) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Image image;
    const testsupport::Pixels pixels = testsupport::solidPixels(2, 2, rgba(1, 1, 1));
    // 16 bytes is 2 x 2 pixels of four bytes each.
    ASSERT_TRUE(image.initWithRawData(pixels.rgba.data(), 16, 2, 2));
    Texture2D* inUse = cache->addImage(&image, "in-use");
    ASSERT_NE(cache->addImage(&image, "unused"), nullptr);
    Sprite* sprite = Sprite::createWithTexture(inUse);
    scene->addChild(sprite);
    // Only the texture that a sprite in the scene still uses is expected to survive the purge.
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(cache->getTextureForKey("in-use"), inUse);
    EXPECT_EQ(cache->getTextureForKey("unused"), nullptr);
}

TEST_F(ProgramTest, ViewNameAsTheApplicationsName) {
    GLView* view = Director::getInstance()->getOpenGLView();
    view->setViewName("named");
    EXPECT_EQ(view->getViewName(), "named");
    view->setViewNameAsAppName();
    // program_invocation_short_name is the glibc variable holding the program's name without its
    // directory.
    EXPECT_EQ(view->getViewName(), program_invocation_short_name);
    view->setFullscreen();
    EXPECT_EQ(view->getFrameSize(), Size(kWidth, kHeight)) << "nothing to fill without a window";
}
