/*
 * Tests scene-graph nodes: addChild refusing a node that would close a loop or already has a
 * parent, point conversion between a child's space and the world, lookup and removal by tag and
 * name, and the matrix a visit hands to each node's draw. The last test compares every drawn
 * matrix with base times getNodeToWorldTransform after each step of a series of changes.
 */
#include "SceneFixture.h"

#include <functional>
#include <vector>

using namespace cocos2d;

namespace {
void expectNear(const Vec2& actual, const Vec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}
} // namespace

using NodeTest = SceneFixture;

TEST_F(NodeTest, AddChildRefusesTheNodeItselfAndItsAncestors) {
    Node* root = Node::create();
    Node* middle = Node::create();
    Node* leaf = Node::create();
    root->addChild(middle);
    middle->addChild(leaf);
    // Adding the node to itself, to its parent or to its grandparent would close a loop in the
    // tree, so each of these calls is expected to change nothing.
    leaf->addChild(leaf);
    leaf->addChild(middle);
    leaf->addChild(root);
    EXPECT_EQ(leaf->getChildrenCount(), 0);
    EXPECT_EQ(root->getParent(), nullptr);
    // A node with a parent stays where it is.
    Node* other = Node::create();
    other->addChild(leaf);
    EXPECT_EQ(leaf->getParent(), middle);
    EXPECT_EQ(other->getChildrenCount(), 0);
}

TEST_F(NodeTest, WorldAndNodeSpaceFollowPositionRotationScaleAndAnchor) {
    Node* parent = Node::create();
    parent->setPosition(100, 50);
    parent->setRotation(90);
    parent->setScale(2);
    Node* child = Node::create();
    child->setContentSize(Size(10, 20));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(10, 0);
    // Traced: the corner sits at (10 - 5, 0 - 10) = (5, -10) in the parent. Turning clockwise by
    // 90 degrees maps (x, y) to (y, -x), giving (-10, -5). Doubling gives (-20, -10), and adding
    // the parent's (100, 50) gives (80, 40).
    parent->addChild(child);
    // The child's corner (0, 0) lies 5 left and 10 down of its position; in the parent, turned
    // clockwise by 90 degrees and doubled.
    expectNear(child->convertToWorldSpace(Vec2(0, 0)), Vec2(100 - 20, 50 - 10));
    // convertToWorldSpaceAR is expected to measure from the anchor, which sits at the child's
    // position (10, 0). Turned that is (0, -10), doubled (0, -20), and moved it is (100, 30).
    expectNear(child->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(100, 50 - 20));
    for (const Vec2& p : {Vec2(0, 0), Vec2(3, -7), Vec2(10, 20)})
        expectNear(child->convertToNodeSpace(child->convertToWorldSpace(p)), p);
    const Rect box = child->getBoundingBox();
    // The box is expected in the parent's space, so the parent's rotation and scale do not enter.
    // Its origin is (10 - 5, 0 - 10) and its size 10 x 20.
    EXPECT_EQ(box, Rect(5, -10, 10, 20));
}

TEST_F(NodeTest, ChildLookupAndRemoval) {
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    // The second argument is the local z order and the third the tag, as the later checks bear
    // out.
    parent->addChild(a, 0, 7);
    parent->addChild(b, 2, 8);
    b->setName("b");
    EXPECT_EQ(parent->getChildByTag(7), a);
    EXPECT_EQ(parent->getChildByName("b"), b);
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(b->getLocalZOrder(), 2);
    // getScene is null while the chain of parents ends below any scene, and finds the scene once
    // parent hangs under the fixture's scene.
    EXPECT_EQ(b->getScene(), nullptr);
    scene->addChild(parent);
    EXPECT_EQ(b->getScene(), scene);
}

namespace {
// Keeps the transform that the visit hands to draw.
class TransformRecorder : public Node {
public:
    static TransformRecorder* create() {
        auto* node = new TransformRecorder();
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4& transform, uint32_t) override { drawn = transform; }
    Mat4 drawn;
};
} // namespace

TEST_F(NodeTest, VisitsDrawWithTheWorldTransformAfterEachKindOfChange) {
    TransformRecorder* root = TransformRecorder::create();
    TransformRecorder* middle = TransformRecorder::create();
    TransformRecorder* leaf = TransformRecorder::create();
    root->addChild(middle);
    middle->addChild(leaf);
    leaf->setContentSize(Size(6, 4));
    leaf->setAnchorPoint(Vec2(0.25f, 0.75f));
    // A camera-like base with depth and perspective, so that every entry of the product counts.
    const Mat4 base = Mat4::createPerspective(60, 1.5f, 1, 1000) *
                      Mat4::createLookAt(Vec3(10, 20, 300), Vec3(10, 20, 0), Vec3::UNIT_Y);
    // The empty first step checks the first visit, and the empty last one checks a visit after
    // nothing changed.
    const std::vector<std::function<void()>> changes = {
        [] {},
        [&] { root->setPosition(40, -15); },
        [&] { middle->setRotation(33); },
        [&] { middle->setScale(1.5f, -0.5f); },
        [&] { leaf->setPosition3D(Vec3(7, 9, 12)); },
        [&] {
            middle->setContentSize(Size(20, 10));
            middle->setAnchorPoint(Vec2(0.5f, 1));
        },
        [&] {
            root->setRotation(-120);
            leaf->setRotation(45);
        },
        [] {},
    };
    Renderer renderer;
    for (size_t step = 0; step < changes.size(); ++step) {
        SCOPED_TRACE(step);
        changes[step]();
        root->visit(&renderer, base, 0);
        for (TransformRecorder* node : {root, middle, leaf}) {
            // This is composed apart from the visit, so a transform left stale by any change would
            // show as a difference.
            const Mat4 expected = base * node->getNodeToWorldTransform();
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(node->drawn.m[i], expected.m[i], 1e-4f) << "entry " << i;
        }
    }
}
