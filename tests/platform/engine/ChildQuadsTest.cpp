/*
 * Builds two sprite trees, one whose root keeps its children's quads and one whose root does not,
 * and applies the same changes to both. After each change it checks that a frame of each hands its
 * recording backend identical batches, vertices and indices. Each tree owns its renderer and
 * backend, so the two recordings never mix. The fixture's two textures differ in size and colour,
 * so a texture swap changes what is recorded.
 */
#include "RecordingBackend.h"
#include "SceneFixture.h"

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace cocos2d;

namespace {

// One tree of sprites under a root, drawn into its own renderer.
struct Tree {
    // The root is retained because create returns it autoreleased, and the destructor gives that
    // reference back. The flag chooses whether the root keeps its children's quads.
    explicit Tree(bool keep) {
        root = Node::create();
        root->retain();
        root->setKeepsChildQuads(keep);
        renderer.setBackend(backend);
    }
    ~Tree() { root->release(); }

    // visit only queues commands in this tree's renderer, and render then passes them to the
    // backend, which records them.
    void draw() {
        root->visit(&renderer, Mat4::IDENTITY, 0);
        renderer.render();
    }

    Node* root;
    std::vector<Sprite*> sprites;
    // Shared with the renderer, so the recording stays readable here after each render.
    std::shared_ptr<RecordingBackend> backend = std::make_shared<RecordingBackend>();
    Renderer renderer;
};

// A node that keeps its children's quads beside a twin that does not, changed alike.
class ChildQuadsTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // A square red texture and a tall blue one, so a swap alters both the quad's shape and the
        // batch's texture.
        textures[0] = makeTexture(testsupport::solidPixels(16, 16, testsupport::rgba(255, 0, 0)));
        textures[1] = makeTexture(testsupport::solidPixels(8, 32, testsupport::rgba(0, 0, 255)));
    }

    // Both trees, the kept one first.
    void each(const std::function<void(Tree&)>& change) {
        change(kept);
        change(plain);
    }

    // The sprites vector follows the order of adds, so the same index names the matching sprite in
    // both trees.
    Sprite* addSprite(Tree& tree, int texture, int z) {
        Sprite* sprite = Sprite::createWithTexture(textures[texture]);
        tree.root->addChild(sprite, z);
        tree.sprites.push_back(sprite);
        return sprite;
    }

    // Both trees drawn: the same batches, vertices and indices.
    void expectSameFrame() {
        kept.draw();
        plain.draw();
        const RecordingBackend& a = *kept.backend;
        const RecordingBackend& b = *plain.backend;
        // An ASSERT in this helper ends only the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_EQ(a.batches.size(), b.batches.size());
        for (size_t i = 0; i < a.batches.size(); ++i) {
            EXPECT_EQ(a.batches[i].texture, b.batches[i].texture);
            EXPECT_EQ(a.batches[i].blendFunc, b.batches[i].blendFunc);
            EXPECT_EQ(a.batches[i].programState, b.batches[i].programState);
            EXPECT_EQ(a.batches[i].indexCount, b.batches[i].indexCount);
        }
        EXPECT_EQ(a.indices, b.indices);
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        for (size_t i = 0; i < a.vertices.size(); ++i) {
            // Fields are compared one at a time so that a failure names the vertex index.
            ASSERT_EQ(a.vertices[i].vertices, b.vertices[i].vertices) << "vertex " << i;
            ASSERT_EQ(a.vertices[i].colors, b.vertices[i].colors) << "vertex " << i;
            ASSERT_EQ(a.vertices[i].texCoords.u, b.vertices[i].texCoords.u) << "vertex " << i;
            ASSERT_EQ(a.vertices[i].texCoords.v, b.vertices[i].texCoords.v) << "vertex " << i;
        }
    }

    Texture2D* textures[2] = {};
    Tree kept{true};
    Tree plain{false};
};

} // namespace

// Random changes of every kind the sprites and the root can have, each followed by a frame of
// both trees: the kept quads always show what the ordinary visit shows, and while every child is
// a plain sprite without children they are handed over kept.
TEST_F(ChildQuadsTest, KeptQuadsShowWhatTheOrdinaryVisitShowsAfterEveryKindOfChange) {
    GLProgramState* program = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // Each change is named for the trace and receives the generator and an index into the current
    // sprites. Changes that do not use the index still receive one.
    std::vector<std::pair<std::string, std::function<void(std::mt19937&, size_t)>>> changes = {
        {"move",
         [&](std::mt19937& random, size_t i) {
             // Random values are drawn once, outside each, so both trees receive the same numbers.
             // The same holds for every change below.
             const Vec2 to(static_cast<float>(random() % 64), static_cast<float>(random() % 48));
             each([&](Tree& t) { t.sprites[i]->setPosition(to); });
         }},
        {"turn and scale",
         [&](std::mt19937& random, size_t i) {
             const float degrees = static_cast<float>(random() % 360);
             each([&](Tree& t) {
                 t.sprites[i]->setRotation(degrees);
                 t.sprites[i]->setScale(0.5f, 2);
             });
         }},
        {"colour",
         [&](std::mt19937& random, size_t i) {
             // Red comes from the generator while green and blue stay fixed, and the opacity
             // covers the whole byte range.
             const Color3B colour(static_cast<uint8_t>(random()), 7, 9);
             const auto opacity = static_cast<uint8_t>(random());
             each([&](Tree& t) {
                 t.sprites[i]->setColor(colour);
                 t.sprites[i]->setOpacity(opacity);
             });
         }},
        {"rectangle",
         [&](std::mt19937& random, size_t i) {
             // An empty one stops the sprite drawing; the next brings it back.
             const Rect rect(1, 2, static_cast<float>(random() % 6), 5);
             each([&](Tree& t) { t.sprites[i]->setTextureRect(rect); });
         }},
        {"flip",
         [&](std::mt19937&, size_t i) {
             each([&](Tree& t) { t.sprites[i]->setFlippedX(!t.sprites[i]->isFlippedX()); });
         }},
        {"texture",
         [&](std::mt19937& random, size_t i) {
             const int texture = static_cast<int>(random() % 2);
             each([&](Tree& t) { t.sprites[i]->setTexture(textures[texture]); });
         }},
        {"blend and program",
         [&](std::mt19937& random, size_t i) {
             const bool additive = random() % 2 == 0;
             const bool own = random() % 2 == 0;
             each([&](Tree& t) {
                 t.sprites[i]->setBlendFunc(additive ? BlendFunc::ADDITIVE
                                                     : BlendFunc::ALPHA_PREMULTIPLIED);
                 // When own is false, both sprites are given nullptr instead of the shared
                 // program.
                 t.sprites[i]->setGLProgramState(own ? program : nullptr);
             });
         }},
        {"visibility",
         [&](std::mt19937&, size_t i) {
             each([&](Tree& t) { t.sprites[i]->setVisible(!t.sprites[i]->isVisible()); });
         }},
        {"z",
         [&](std::mt19937& random, size_t i) {
             // z runs from -2 to 2, so sprites move to either side of z 0.
             const int z = static_cast<int>(random() % 5) - 2;
             each([&](Tree& t) { t.sprites[i]->setLocalZOrder(z); });
         }},
        {"add",
         [&](std::mt19937& random, size_t) {
             const int texture = static_cast<int>(random() % 2);
             // A new sprite gets z from -1 to 1 and goes to the back of the sprites vector in both
             // trees.
             const int z = static_cast<int>(random() % 3) - 1;
             each([&](Tree& t) { addSprite(t, texture, z); });
         }},
        {"remove",
         [&](std::mt19937&, size_t i) {
             each([&](Tree& t) {
                 t.sprites[i]->removeFromParent();
                 // Erasing at the same index keeps the two vectors aligned.
                 t.sprites.erase(t.sprites.begin() + static_cast<std::ptrdiff_t>(i));
             });
         }},
        {"child of a sprite, or none",
         [&](std::mt19937&, size_t i) {
             each([&](Tree& t) {
                 Sprite* sprite = t.sprites[i];
                 // A sprite with children loses them, and one without gains a child. A child ends
                 // kept batches until it is removed again.
                 if (sprite->getChildrenCount() > 0)
                     sprite->removeAllChildren();
                 else
                     sprite->addChild(Sprite::createWithTexture(textures[0]));
             });
         }},
        {"root moved",
         [&](std::mt19937& random, size_t) {
             const float x = static_cast<float>(random() % 20);
             each([&](Tree& t) { t.root->setPosition(x, 3); });
         }},
        {"camera mask",
         [&](std::mt19937& random, size_t i) {
             // Mask 1 or 2, so each sprite falls under one of two cameras.
             const auto mask = static_cast<unsigned short>(random() % 2 == 0 ? 1 : 2);
             each([&](Tree& t) { t.sprites[i]->setCameraMask(mask); });
         }},
        {"nothing", [](std::mt19937&, size_t) {}},
    };
    // Ten seeds, each restarting both trees from the same twelve sprites with the root back at the
    // origin, so a failure can be replayed from its seed and step.
    for (unsigned seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        each([&](Tree& t) {
            t.root->removeAllChildren();
            t.sprites.clear();
            t.root->setPosition(0, 0);
        });
        for (int i = 0; i < 12; ++i) {
            // Sprites 0, 3, 6 and 9 take the blue texture, so the run of sprites cannot all join
            // one batch.
            const int texture = i % 3 == 0 ? 1 : 0;
            each([&](Tree& t) { addSprite(t, texture, 0)->setPosition(i * 4.0f, i * 3.0f); });
        }
        std::mt19937 random(seed);
        for (int step = 0; step < 300; ++step) {
            const auto& change = changes[random() % changes.size()];
            // With no sprites left, only an add can apply, and any other pick is skipped after
            // using up a random number.
            if (kept.sprites.empty() && change.first != "add")
                continue;
            // The index is drawn from the kept tree's count, because both trees hold the same
            // number of sprites after every change.
            const size_t i = kept.sprites.empty() ? 0 : random() % kept.sprites.size();
            SCOPED_TRACE(testing::Message() << "step " << step << ": " << change.first);
            change.second(random, i);
            ASSERT_NO_FATAL_FAILURE(expectSameFrame());
            bool plainSprites = true;
            for (Sprite* sprite : kept.sprites)
                plainSprites = plainSprites && sprite->getChildrenCount() == 0;
            // Kept batches, but for the first of the children from z 0 on, which joins the one
            // before it when their states are the same.
            if (plainSprites) {
                // Every batch but at most one must have come from kept quads.
                EXPECT_GE(kept.backend->keptBatches + 1, kept.backend->batches.size());
            } else {
                // Once any child has a child of its own, no batch is handed over kept.
                EXPECT_EQ(kept.backend->keptBatches, 0u);
            }
        }
    }
}

// A renderer that has not drawn yet draws the quads as they were when it was given them, though
// the node changed and drew again elsewhere, or is gone.
TEST_F(ChildQuadsTest, ARendererDrawsTheQuadsItWasGivenUntilItDraws) {
    Sprite* sprite = addSprite(kept, 0, 0);
    sprite->setPosition(10, 10);
    // Queued in the tree's own renderer but not rendered yet.
    kept.root->visit(&kept.renderer, Mat4::IDENTITY, 0);

    sprite->setPosition(30, 20);
    Renderer later;
    auto laterBackend = std::make_shared<RecordingBackend>();
    later.setBackend(laterBackend);
    // A second visit, into another renderer, with the sprite moved, is rendered at once.
    kept.root->visit(&later, Mat4::IDENTITY, 0);
    later.render();
    kept.root->removeAllChildren();
    kept.sprites.clear();
    // After this the first renderer's queue is the only place the sprite's old quad remains.
    kept.root->setKeepsChildQuads(false);
    kept.renderer.render();

    // One sprite gives one quad of four vertices in each recording.
    ASSERT_EQ(kept.backend->vertices.size(), 4u);
    ASSERT_EQ(laterBackend->vertices.size(), 4u);
    // The bottom-left corners: a 16-pixel sprite anchored at its middle.
    EXPECT_EQ(kept.backend->vertices[1].vertices, Vec3(2, 2, 0));
    EXPECT_EQ(laterBackend->vertices[1].vertices, Vec3(22, 12, 0));
}
