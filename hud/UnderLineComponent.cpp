/*
 * A DrawNode that moves itself under a node and draws one segment along that node's bottom, from x
 * 0 to the node's content width. adopt handles the parenting: it refuses null, the component
 * itself and any of the component's descendants, clears earlier drawing and lifts the component
 * once. Both attachToNode overloads then pick a colour and draw.
 */
#include "UnderLineComponent.h"

#include "ui/UIText.h"

using namespace cocos2d;

namespace {
// The lift is applied only once across all attaches, tracked by _raised; a radius of 0.5 makes the
// line one unit thick.
constexpr float kRaise = 2.0f;
constexpr float kLineRadius = 0.5f;
} // namespace

UnderLineComponent* UnderLineComponent::create() {
    auto* component = new UnderLineComponent();
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->autorelease();
    return component;
}

bool UnderLineComponent::init() {
    return DrawNode::init();
}

bool UnderLineComponent::adopt(Node* node) {
    if (node == nullptr)
        return false;
    // Walking up from node finds the component when node is the component or lies below it, where
    // adding it as a child would create a cycle.
    for (Node* ancestor = node; ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (ancestor == this)
            return false;
    }
    if (getParent() != nullptr) {
        // The old parent may hold the only reference.
        retain();
        // false keeps the component's actions and scheduled callbacks across the move.
        removeFromParentAndCleanup(false);
        node->addChild(this);
        release();
    } else {
        node->addChild(this);
    }
    // Cleared after parenting so the previous segment is gone before a new one is drawn.
    clear();
    if (!_raised) {
        setPosition(getPosition() + Vec2(0.0f, kRaise));
        _raised = true;
    }
    return true;
}

void UnderLineComponent::attachToNode(Node* node) {
    if (!adopt(node))
        return;
    Color4F color;
    if (auto* text = dynamic_cast<ui::Text*>(node)) {
        const Color4B& c = text->getTextColor();
        // For example, Color4B(255, 128, 0, 255) becomes (1.0, about 0.502, 0.0, 1.0).
        color = Color4F(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    } else {
        const Color3B& c = node->getColor();
        // A Color3B carries no alpha, so the line is opaque.
        color = Color4F(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
    }
    drawSegment(Vec2::ZERO, Vec2(node->getContentSize().width, 0.0f), kLineRadius, color);
}

void UnderLineComponent::attachToNode(Node* node, const Color3B& color) {
    if (!adopt(node))
        return;
    drawSegment(Vec2::ZERO, Vec2(node->getContentSize().width, 0.0f), kLineRadius,
                Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f));
}
