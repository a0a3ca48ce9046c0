/*
 * Checks, through a backend that records every vertex, that the quad a sprite draws matches a
 * fresh transform of its corners. The fixture builds root, then middle, then an 8 by 4 red sprite.
 * visited() draws the whole tree through a visit into the fixture's renderer. fresh() draws the
 * sprite alone, from its current world transform, into a renderer of its own. The first test
 * applies changes one after another and compares the two after each; the second rebuilds the
 * transforms with one fixed summation order and compares bits; the third places a sprite frame's
 * rectangle under offset, trim, flip and content size.
 */
#include "RecordingBackend.h"
#include "SceneFixture.h"

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace cocos2d;

namespace {

// A sprite under two plain nodes, drawn through a renderer that keeps its vertices.
class SpriteQuadTest : public SceneFixture {
protected:
    // The backend is attached before any visit can happen. The sprite hangs under middle, so
    // changes to either node above it reach it only through the tree.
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
        // The backend accumulates across renders, so it is emptied first; otherwise earlier
        // frames' vertices would come before this frame's four.
        backend->vertices.clear();
        // An identity parent transform and flags 0 pass nothing dirty from above, so any update
        // has to come from the nodes' own change tracking.
        root->visit(&renderer, Mat4::IDENTITY, 0);
        // The recording is read only after render(), which flushes what the visit queued.
        renderer.render();
        return backend->vertices;
    }

    // The same, transformed afresh from the sprite's world transform as it stands.
    std::vector<V3F_C4B_T2F> fresh() {
        // A separate renderer and recorder, so this reference draw shares no state with the
        // fixture's renderer or backend.
        Renderer reference;
        auto recorder = std::make_shared<RecordingBackend>();
        reference.setBackend(recorder);
        // getNodeToWorldTransform walks the parents as they stand now, whatever the last visit
        // kept; drawing the sprite with it directly gives the quad a correct frame would hold.
        const Mat4 world = sprite->getNodeToWorldTransform();
        sprite->draw(&reference, world, 0);
        reference.render();
        return recorder->vertices;
    }

    // Positions may differ by up to 1e-4, since the two paths may multiply in different orders.
    // Colours and texture coordinates must match exactly. A size mismatch stops before any index
    // is read.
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
    // Steps run in this order and accumulate: each starts from the tree every earlier step left,
    // so a stale quad kept from any earlier frame shows as a mismatch.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"first frame", [] {}},
        {"root moved", [&] { root->setPosition(30, -12); }},
        {"middle turned", [&] { middle->setRotation(30); }},
        {"middle anchored",
         [&] {
             // The content size is set first, because an anchor on a zero-sized node moves
             // nothing; with 10 by 6 and anchor (0.5, 1), the anchor in points becomes (5, 6).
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
             // The root moves while middle is hidden, so the frame drawn inside sees no vertices;
             // the move must still show once middle is visible again, at this step's comparison.
             middle->setVisible(false);
             root->setPosition(-5, 7);
             EXPECT_TRUE(visited().empty());
             middle->setVisible(true);
         }},
        {"sprite moved to root",
         [&] {
             // retain keeps the sprite alive between removeFromParent, which drops the parent's
             // reference, and addChild; release then leaves ownership with the new parent.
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
        // The comparison runs after every step, including the first frame and a final step that
        // changes nothing.
        expectSame(visited(), fresh());
    }
}

// Each node's world transform is its parent's times its own, every entry summed in one order;
// the sprite's corners go through it the same way. Rounding shows in every coordinate.
TEST_F(SpriteQuadTest, AVisitComputesTheBitsOfTheProductsWrittenOut) {
    // Reference product of column-major matrices that treats each local matrix as having z column
    // (0, 0, 1, 0) and bottom row (0, 0, 0, 1). The result's third column is therefore the
    // parent's own, and only x, y and z translation enter the last column, summed left to right so
    // the expected bits follow one fixed order.
    const auto product = [](const Mat4& parent, const Mat4& local) {
        const float* p = parent.m;
        const float* l = local.m;
        Mat4 out;
        for (int row = 0; row < 4; ++row) {
            out.m[row] = p[row] * l[0] + p[4 + row] * l[1];
            out.m[4 + row] = p[row] * l[4] + p[4 + row] * l[5];
            out.m[8 + row] = p[8 + row];
            out.m[12 + row] =
                ((p[row] * l[12] + p[4 + row] * l[13]) + p[8 + row] * l[14]) + p[12 + row];
        }
        return out;
    };
    // A fixed seed makes the 50 rounds draw the same values on every run.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Above the root, a transform of any shape, z included.
        Mat4 above;
        // Entries fall within about ±7.1, and every entry is random, bottom row and z terms
        // included.
        for (float& m : above.m)
            m = value(random) / 7.0f;
        // Every node gets new values each round. The scale divisors give factors up to about ±5.6
        // and ±3.8, signs included.
        for (Node* node : {root, middle, static_cast<Node*>(sprite)}) {
            node->setPosition(Vec2(value(random), value(random)));
            node->setPositionZ(value(random) / 3.0f);
            node->setRotation(value(random));
            node->setScale(value(random) / 9.0f, value(random) / 13.0f);
        }
        // Grouped from the left, (((above × root) × middle) × sprite), the way a visit builds it
        // parent by parent.
        const Mat4 world = product(product(product(above, root->getNodeToParentTransform()),
                                           middle->getNodeToParentTransform()),
                                   sprite->getNodeToParentTransform());
        backend->vertices.clear();
        // A new parent transform with FLAGS_TRANSFORM_DIRTY makes the visit recompute every node
        // below from above.
        root->visit(&renderer, above, Node::FLAGS_TRANSFORM_DIRTY);
        renderer.render();
        const std::vector<V3F_C4B_T2F>& vertices = backend->vertices;
        ASSERT_EQ(vertices.size(), 4u);
        // The quad's corners in its own order: top-left, bottom-left, top-right, bottom-right.
        const Vec2 corners[4] = {{0, 4}, {0, 0}, {8, 4}, {8, 0}};
        // Corners lie at z 0. For corner (8, 0), x is ((m[0]·8 + m[4]·0) + m[8]·0) + m[12]: the
        // zero terms are still added, in the same order.
        const float* m = world.m;
        for (int i = 0; i < 4; ++i) {
            const float x = corners[i].x;
            const float y = corners[i].y;
            const Vec3 expected(((m[0] * x + m[4] * y) + m[8] * 0.0f) + m[12],
                                ((m[1] * x + m[5] * y) + m[9] * 0.0f) + m[13],
                                ((m[2] * x + m[6] * y) + m[10] * 0.0f) + m[14]);
            // memcmp demands identical bits, not nearness; a visit that summed in another order or
            // fused terms would differ in the last bit and fail here.
            ASSERT_EQ(std::memcmp(&vertices[i].vertices, &expected, sizeof expected), 0)
                << "corner " << i;
        }
    }
}

// Where a frame's rectangle sits in the sprite's own space: inside its untrimmed box by its
// offset from the box's centre (mirrored by a flip), stretched by a content size of its own.
TEST_F(SpriteQuadTest, AFramesOffsetTrimFlipAndStretchPlaceItsCorners) {
    struct Case {
        const char* name;
        Size rect;
        Vec2 offset;
        Size untrimmed;
        bool flipX;
        bool flipY;
        Size content;  // zero: the untrimmed size
        Rect expected; // left, bottom, width, height
    };
    // Traced for "trimmed": the 6 by 4 rect sits centred in 10 by 8 at (2, 2), and offset (1, -1)
    // moves it to (3, 1). "trimmed, stretched" scales x by 20/10 = 2 and y by 4/8 = 0.5, giving
    // (6, 0.5, 12, 2). "offset, flipped" mirrors (2, -1) to (-2, 1).
    const Case cases[] = {
        {"whole", {6, 4}, {0, 0}, {6, 4}, false, false, {}, {0, 0, 6, 4}},
        {"untrimmed but offset", {6, 4}, {2, -1}, {6, 4}, false, false, {}, {2, -1, 6, 4}},
        {"offset, flipped", {6, 4}, {2, -1}, {6, 4}, true, true, {}, {-2, 1, 6, 4}},
        {"trimmed", {6, 4}, {1, -1}, {10, 8}, false, false, {}, {3, 1, 6, 4}},
        {"trimmed, no offset", {6, 4}, {0, 0}, {10, 8}, false, false, {}, {2, 2, 6, 4}},
        {"whole, stretched", {6, 4}, {0, 0}, {6, 4}, false, false, {12, 2}, {0, 0, 12, 2}},
        {"trimmed, stretched", {6, 4}, {1, -1}, {10, 8}, false, false, {20, 4}, {6, 0.5f, 12, 2}},
    };
    // One 16 by 16 texture serves every case, and each frame's rect starts at (1, 2) in it, so
    // only the sprite-space placement varies.
    Texture2D* texture = makeTexture(testsupport::solidPixels(16, 16, testsupport::rgba(9, 9, 9)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* framed = Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(
            texture, Rect(Vec2(1, 2), c.rect), false, c.offset, c.untrimmed));
        framed->setFlippedX(c.flipX);
        framed->setFlippedY(c.flipY);
        // A zero width marks cases that keep the content size the frame gives, its untrimmed size.
        if (c.content.width != 0)
            framed->setContentSize(c.content);
        backend->vertices.clear();
        // Drawn alone with the identity, the vertices are the corners in the sprite's own space.
        framed->draw(&renderer, Mat4::IDENTITY, 0);
        renderer.render();
        const std::vector<V3F_C4B_T2F>& v = backend->vertices;
        ASSERT_EQ(v.size(), 4u);
        // Top-left, bottom-left, top-right, bottom-right.
        const float left = c.expected.origin.x;
        const float bottom = c.expected.origin.y;
        const float right = left + c.expected.size.width;
        const float top = bottom + c.expected.size.height;
        const Vec2 corners[4] = {{left, top}, {left, bottom}, {right, top}, {right, bottom}};
        for (int i = 0; i < 4; ++i) {
            // Exact equality holds because every expected value is a small sum or product of whole
            // numbers and halves that float represents exactly.
            EXPECT_EQ(v[i].vertices.x, corners[i].x) << "corner " << i;
            EXPECT_EQ(v[i].vertices.y, corners[i].y) << "corner " << i;
            EXPECT_EQ(v[i].vertices.z, 0.0f) << "corner " << i;
        }
    }
}
