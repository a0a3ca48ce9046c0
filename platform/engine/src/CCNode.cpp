#include "CCNode.h"

#include "CCAction.h"
#include "CCActionManager.h"
#include "CCDirector.h"
#include "CCScheduler.h"

#include <algorithm>

namespace cocos2d {

Node* Node::create() {
    Node* node = new Node();
    node->init();
    node->autorelease();
    return node;
}

Node::~Node() {
    for (Node* child : _children) {
        child->_parent = nullptr;
        child->release();
    }
}

void Node::addChild(Node* child) {
    addChild(child, child->_localZOrder, child->_tag);
}

void Node::addChild(Node* child, int localZOrder) {
    addChild(child, localZOrder, child->_tag);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (child == nullptr || child->_parent != nullptr)
        return;
    child->retain();
    child->_parent = this;
    child->_localZOrder = localZOrder;
    child->_tag = tag;
    _children.push_back(child);
    _childrenDirty = true;
    if (_running)
        child->onEnter();
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end())
        return;
    _children.erase(it);
    detachChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> children;
    children.swap(_children);
    for (Node* child : children)
        detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    if (child->_running)
        child->onExit();
    if (cleanup)
        child->cleanup();
    child->_parent = nullptr;
    child->release();
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent != nullptr)
        _parent->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child->_tag == tag)
            return child;
    }
    return nullptr;
}

void Node::setLocalZOrder(int localZOrder) {
    _localZOrder = localZOrder;
    if (_parent != nullptr)
        _parent->_childrenDirty = true;
}

Vec2 Node::convertToWorldSpace(const Vec2& local) const {
    Vec2 point(local.x * _scaleX + _position.x - _anchorPoint.x * _contentSize.width * _scaleX,
               local.y * _scaleY + _position.y - _anchorPoint.y * _contentSize.height * _scaleY);
    return _parent != nullptr ? _parent->convertToWorldSpace(point) : point;
}

Action* Node::runAction(Action* action) {
    Director::getInstance()->getActionManager()->addAction(action, this, !_running);
    return action;
}

void Node::stopAction(Action* action) {
    Director::getInstance()->getActionManager()->removeAction(action);
}

void Node::stopAllActions() {
    Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this);
}

ssize_t Node::getNumberOfRunningActions() const {
    return static_cast<ssize_t>(
        Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(this));
}

void Node::scheduleUpdate() {
    _updateScheduled = true;
    Director::getInstance()->getScheduler()->scheduleUpdate(this, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() {
    if (!_updateScheduled)
        return;
    _updateScheduled = false;
    Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

void Node::onEnter() {
    _running = true;
    Director::getInstance()->getActionManager()->resumeTarget(this);
    for (Node* child : _children)
        child->onEnter();
}

void Node::onExit() {
    _running = false;
    Director::getInstance()->getActionManager()->pauseTarget(this);
    for (Node* child : _children)
        child->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleUpdate();
    for (Node* child : _children)
        child->cleanup();
}

void Node::sortChildren() {
    if (!_childrenDirty)
        return;
    std::stable_sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        return a->_localZOrder < b->_localZOrder;
    });
    _childrenDirty = false;
}

void Node::visit() {
    if (!_visible)
        return;
    sortChildren();
    size_t i = 0;
    for (; i < _children.size() && _children[i]->_localZOrder < 0; ++i)
        _children[i]->visit();
    draw();
    for (; i < _children.size(); ++i)
        _children[i]->visit();
}

Scene* Scene::create() {
    auto* scene = new Scene();
    scene->autorelease();
    return scene;
}

Sprite* Sprite::create() {
    auto* sprite = new Sprite();
    sprite->autorelease();
    return sprite;
}

Sprite::~Sprite() {
    if (_texture != nullptr)
        _texture->release();
}

void Sprite::setTexture(Texture2D* texture) {
    if (texture != nullptr)
        texture->retain();
    if (_texture != nullptr)
        _texture->release();
    _texture = texture;
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat,
                             int pixelsWide, int pixelsHigh, const Size& contentSize) {
    (void)data, (void)dataLen, (void)pixelFormat, (void)contentSize;
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    return true;
}

bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    (void)data, (void)offsetX, (void)offsetY, (void)width, (void)height;
    return true;
}

DrawNode* DrawNode::create() {
    auto* node = new DrawNode();
    node->autorelease();
    return node;
}

} // namespace cocos2d
