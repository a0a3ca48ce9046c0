#pragma once

#include "CCDrawNode.h"

// A draw node that underlines its parent: one thin line along the parent's bottom edge, in
// the parent's text colour, its colour or a given one.
class UnderLineComponent : public cocos2d::DrawNode {
public:
    // Autoreleased; null when init fails.
    static UnderLineComponent* create();
    bool init() override;

    // Becomes a child of node (leaving any earlier parent and line) and draws the line in the
    // node's text colour (a UI text) or colour. The node itself or one of the component's
    // descendants is refused; null does nothing.
    void attachToNode(cocos2d::Node* node);
    void attachToNode(cocos2d::Node* node, const cocos2d::Color3B& color);

private:
    UnderLineComponent() : DrawNode(2.0f) {}
    // Parents the component; false when node cannot take it.
    bool adopt(cocos2d::Node* node);

    bool _raised = false;
};
