#include "SceneFixture.h"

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
    parent->addChild(child);
    // The child's corner (0, 0) lies 5 left and 10 down of its position; in the parent, turned
    // clockwise by 90 degrees and doubled.
    expectNear(child->convertToWorldSpace(Vec2(0, 0)), Vec2(100 - 20, 50 - 10));
    expectNear(child->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(100, 50 - 20));
    for (const Vec2& p : {Vec2(0, 0), Vec2(3, -7), Vec2(10, 20)})
        expectNear(child->convertToNodeSpace(child->convertToWorldSpace(p)), p);
    const Rect box = child->getBoundingBox();
    EXPECT_EQ(box, Rect(5, -10, 10, 20));
}

TEST_F(NodeTest, ChildLookupAndRemoval) {
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    parent->addChild(a, 0, 7);
    parent->addChild(b, 2, 8);
    b->setName("b");
    EXPECT_EQ(parent->getChildByTag(7), a);
    EXPECT_EQ(parent->getChildByName("b"), b);
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(b->getLocalZOrder(), 2);
    EXPECT_EQ(b->getScene(), nullptr);
    scene->addChild(parent);
    EXPECT_EQ(b->getScene(), scene);
}
