#include "RecordingBackend.h"
#include "SceneFixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace cocos2d;

namespace {

// A sprite under two plain nodes, drawn through a renderer that keeps its vertices.
class SpriteQuadTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        renderer.setBackend(backend);
        root = Node::create();
        middle = Node::create();
        sprite = solidSprite(8, 4, testsupport::rgba(255, 0, 0));
        root->addChild(middle);
        middle->addChild(sprite);
    }

    // The sprite's vertices as the visit of the tree hands them over.
    std::vector<V3F_C4B_T2F> visited() {
        backend->vertices.clear();
        root->visit(&renderer, Mat4::IDENTITY, 0);
        renderer.render();
        return backend->vertices;
    }

    // The same, transformed afresh from the sprite's world transform as it stands.
    std::vector<V3F_C4B_T2F> fresh() {
        Renderer reference;
        auto recorder = std::make_shared<RecordingBackend>();
        reference.setBackend(recorder);
        const Mat4 world = sprite->getNodeToWorldTransform();
        sprite->draw(&reference, world, 0);
        reference.render();
        return recorder->vertices;
    }

    static void expectSame(const std::vector<V3F_C4B_T2F>& actual,
                           const std::vector<V3F_C4B_T2F>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "vertex " << i);
            EXPECT_NEAR(actual[i].vertices.x, expected[i].vertices.x, 1e-4f);
            EXPECT_NEAR(actual[i].vertices.y, expected[i].vertices.y, 1e-4f);
            EXPECT_NEAR(actual[i].vertices.z, expected[i].vertices.z, 1e-4f);
            EXPECT_EQ(actual[i].colors, expected[i].colors);
            EXPECT_EQ(actual[i].texCoords.u, expected[i].texCoords.u);
            EXPECT_EQ(actual[i].texCoords.v, expected[i].texCoords.v);
        }
    }

    std::shared_ptr<RecordingBackend> backend = std::make_shared<RecordingBackend>();
    Renderer renderer;
    Node* root = nullptr;
    Node* middle = nullptr;
    Sprite* sprite = nullptr;
};

} // namespace

// A sprite keeps its transformed quad from frame to frame; whatever changes it or a node above
// it reaches the very next frame.
TEST_F(SpriteQuadTest, TheBatchFollowsEveryChangeOfTheSpriteAndOfTheNodesAboveIt) {
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"first frame", [] {}},
        {"root moved", [&] { root->setPosition(30, -12); }},
        {"middle turned", [&] { middle->setRotation(30); }},
        {"middle anchored",
         [&] {
             middle->setContentSize(Size(10, 6));
             middle->setAnchorPoint(Vec2(0.5f, 1));
         }},
        {"sprite scaled", [&] { sprite->setScale(2, 0.5f); }},
        {"sprite coloured", [&] { sprite->setColor(Color3B(10, 20, 30)); }},
        {"sprite faded", [&] { sprite->setOpacity(100); }},
        {"sprite flipped", [&] { sprite->setFlippedX(true); }},
        {"sprite rect", [&] { sprite->setTextureRect(Rect(2, 1, 4, 2)); }},
        {"root moved while middle hidden",
         [&] {
             middle->setVisible(false);
             root->setPosition(-5, 7);
             EXPECT_TRUE(visited().empty());
             middle->setVisible(true);
         }},
        {"sprite moved to root",
         [&] {
             sprite->retain();
             sprite->removeFromParent();
             root->addChild(sprite);
             sprite->release();
         }},
        {"nothing", [] {}},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        expectSame(visited(), fresh());
    }
}
