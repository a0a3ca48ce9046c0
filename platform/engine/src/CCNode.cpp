#include "CCNode.h"

#include "CCAction.h"
#include "CCActionManager.h"
#include "CCCamera.h"
#include "CCChildQuads.h"
#include "CCDirector.h"
#include "CCScene.h"
#include "CCScheduler.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cocos2d {

namespace {
// Order of arrival across the process: later stamps sort after earlier ones of the same z.
uint64_t s_globalOrderOfArrival = 0;

// parent * local, for a local transform of the shape every node has: x and y turned and scaled
// in the plane, z only moved. Columns 0, 1 and 3 take two or three products each and column 2
// is the parent's, instead of the sixteen dot products of a full product.
void multiplyByNodeTransform(const Mat4& parent, const Mat4& local, Mat4& out) {
    const float* p = parent.m;
    const float* l = local.m;
#if defined(__SSE2__)
    // A column at a time, each entry summed in the order below: the same bits.
    const __m128 p0 = _mm_loadu_ps(p);
    const __m128 p1 = _mm_loadu_ps(p + 4);
    const __m128 p2 = _mm_loadu_ps(p + 8);
    const __m128 p3 = _mm_loadu_ps(p + 12);
    const __m128 c0 =
        _mm_add_ps(_mm_mul_ps(p0, _mm_set1_ps(l[0])), _mm_mul_ps(p1, _mm_set1_ps(l[1])));
    const __m128 c1 =
        _mm_add_ps(_mm_mul_ps(p0, _mm_set1_ps(l[4])), _mm_mul_ps(p1, _mm_set1_ps(l[5])));
    const __m128 c3 = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(p0, _mm_set1_ps(l[12])),
                                                       _mm_mul_ps(p1, _mm_set1_ps(l[13]))),
                                            _mm_mul_ps(p2, _mm_set1_ps(l[14]))),
                                 p3);
    _mm_storeu_ps(out.m, c0);
    _mm_storeu_ps(out.m + 4, c1);
    _mm_storeu_ps(out.m + 8, p2);
    _mm_storeu_ps(out.m + 12, c3);
#else
    float o[16];
    for (int row = 0; row < 4; ++row) {
        o[row] = p[row] * l[0] + p[4 + row] * l[1];
        o[4 + row] = p[row] * l[4] + p[4 + row] * l[5];
        o[8 + row] = p[8 + row];
        o[12 + row] = p[row] * l[12] + p[4 + row] * l[13] + p[8 + row] * l[14] + p[12 + row];
    }
    std::memcpy(out.m, o, sizeof o);
#endif
}
} // namespace

Node* Node::create() {
    Node* node = new Node();
    node->init();
    node->autorelease();
    return node;
}

Node::~Node() {
    for (Node* child : _children) {
        if (child == nullptr)
            continue;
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
    for (const Node* ancestor = this; ancestor != nullptr; ancestor = ancestor->_parent) {
        if (ancestor == child)
            return;
    }
    child->retain();
    child->_parent = this;
    child->_localZOrder = localZOrder;
    child->_orderOfArrival = ++s_globalOrderOfArrival;
    child->_tag = tag;
    child->_transformUpdated = true;
    // A list that is mostly holes is closed first, so that it does not grow without bound
    // between visits; each hole was paid for by its removal.
    if (_childHoles > _children.size() / 2)
        compactChildren();
    // A child that sorts after the last one keeps a sorted list sorted: HUD text and tile
    // streaming append thousands of children a frame, and should not sort them all again.
    if (!_children.empty() &&
        (_children.back() == nullptr || _children.back()->_localZOrder > localZOrder))
        _reorderChildDirty = true;
    child->_childSlot = _children.size();
    _children.push_back(child);
    childrenChanged();
    if (_running)
        child->onEnter();
}

void Node::removeChild(Node* child, bool cleanup) {
    // Its slot says where it is, if it is here at all (a child that removeAllChildren already
    // took out, or another node's child, is not).
    if (child == nullptr || child->_childSlot >= _children.size() ||
        _children[child->_childSlot] != child)
        return;
    _children[child->_childSlot] = nullptr;
    ++_childHoles;
    childrenChanged();
    detachChild(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag))
        removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> children;
    children.swap(_children);
    _childHoles = 0;
    childrenChanged();
    for (Node* child : children) {
        if (child != nullptr)
            detachChild(child, cleanup);
    }
}

void Node::compactChildren() const {
    if (_childHoles == 0)
        return;
    size_t kept = 0;
    for (Node* child : _children) {
        if (child == nullptr)
            continue;
        child->_childSlot = kept;
        _children[kept++] = child;
    }
    _children.resize(kept);
    _childHoles = 0;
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
        if (child != nullptr && child->_tag == tag)
            return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : _children) {
        if (child != nullptr && child->_name == name)
            return child;
    }
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* root = this;
    while (root->_parent != nullptr)
        root = root->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::setPosition(const Vec2& position) {
    if (position == _position)
        return;
    _position = position;
    markTransformDirty();
}

void Node::setPositionZ(float z) {
    if (z == _positionZ)
        return;
    _positionZ = z;
    markTransformDirty();
}

void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPosition(Vec2(position.x, position.y));
}

void Node::setRotation(float degrees) {
    if (degrees == _rotation)
        return;
    _rotation = degrees;
    // Clockwise on screen is a negative angle in y-up space.
    const float radians = -degrees * static_cast<float>(M_PI) / 180.0f;
    _rotationCos = std::cos(radians);
    _rotationSin = std::sin(radians);
    markTransformDirty();
}

void Node::setScale(float scale) {
    setScale(scale, scale);
}

void Node::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Node::setScaleX(float scaleX) {
    if (scaleX == _scaleX)
        return;
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    if (scaleY == _scaleY)
        return;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    if (anchor == _anchorPoint)
        return;
    _anchorPoint = anchor;
    markTransformDirty();
}

Rect Node::getBoundingBox() const {
    const Mat4& t = getNodeToParentTransform();
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    const Vec2 corners[4] = {t.transformPoint(Vec2(0, 0)), t.transformPoint(Vec2(w, 0)),
                             t.transformPoint(Vec2(0, h)), t.transformPoint(Vec2(w, h))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

void Node::setVisible(bool visible) {
    if (visible == _visible)
        return;
    if (visible)
        _transformUpdated = true;
    _visible = visible;
    noteQuadChange(true);
}

void Node::setLocalZOrder(int localZOrder) {
    noteQuadChange(true);
    _localZOrder = localZOrder;
    _orderOfArrival = ++s_globalOrderOfArrival;
    if (_parent != nullptr)
        _parent->_reorderChildDirty = true;
}

void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    if (mask != _cameraMask)
        noteQuadChange(true);
    _cameraMask = mask;
    if (applyChildren) {
        for (size_t i = 0; i < _children.size(); ++i) {
            if (Node* child = _children[i])
                child->setCameraMask(mask, true);
        }
    }
}

const Mat4& Node::getNodeToParentTransform() const {
    if (!_transformDirty)
        return _transform;
    // T(position) * R(clockwise) * S(scale) * T(-anchor), written out.
    const float c = _rotationCos;
    const float s = _rotationSin;
    const Vec2 anchor = getAnchorPointInPoints();
    // Only these entries ever change; the others keep the identity's values.
    Mat4& t = _transform;
    t.m[0] = c * _scaleX;
    t.m[1] = s * _scaleX;
    t.m[4] = -s * _scaleY;
    t.m[5] = c * _scaleY;
    t.m[12] = _position.x - (t.m[0] * anchor.x + t.m[4] * anchor.y);
    t.m[13] = _position.y - (t.m[1] * anchor.x + t.m[5] * anchor.y);
    t.m[14] = _positionZ;
    _transformDirty = false;
    return _transform;
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    for (const Node* p = _parent; p != nullptr; p = p->_parent)
        t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().transformPoint(nodePoint);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().transformPoint(worldPoint);
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

EventDispatcher* Node::getEventDispatcher() const {
    return Director::getInstance()->getEventDispatcher();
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
    // By index: a child may add or remove siblings as it enters.
    for (size_t i = 0; i < _children.size(); ++i) {
        if (Node* child = _children[i])
            child->onEnter();
    }
}

void Node::onExit() {
    _running = false;
    Director::getInstance()->getActionManager()->pauseTarget(this);
    for (size_t i = 0; i < _children.size(); ++i) {
        if (Node* child = _children[i])
            child->onExit();
    }
}

void Node::cleanup() {
    stopAllActions();
    unscheduleUpdate();
    for (size_t i = 0; i < _children.size(); ++i) {
        if (Node* child = _children[i])
            child->cleanup();
    }
}

void Node::sortAllChildren() {
    compactChildren();
    if (!_reorderChildDirty)
        return;
    const auto drawnBefore = [](const Node* a, const Node* b) {
        return a->_localZOrder < b->_localZOrder ||
               (a->_localZOrder == b->_localZOrder && a->_orderOfArrival < b->_orderOfArrival);
    };
    // Between visits most of the list stays sorted and only the children added or moved since
    // come out of order: the tail from the first of them is sorted alone and merged back in
    // linear time, through a buffer kept at its high-water mark (nodes live on the main thread).
    const auto tail = std::is_sorted_until(_children.begin(), _children.end(), drawnBefore);
    if (tail != _children.end()) {
        std::sort(tail, _children.end(), drawnBefore);
        static std::vector<Node*> merged;
        merged.resize(_children.size());
        std::merge(_children.begin(), tail, tail, _children.end(), merged.begin(), drawnBefore);
        std::copy(merged.begin(), merged.end(), _children.begin());
    }
    for (size_t i = 0; i < _children.size(); ++i)
        _children[i]->_childSlot = i;
    _reorderChildDirty = false;
}

void Node::updateModelViewTransform(const Mat4& parentTransform) {
    multiplyByNodeTransform(parentTransform, getNodeToParentTransform(), _modelViewTransform);
    _modelViewUpdated = true;
}

bool Node::isVisitableByVisitingCamera() const {
    const Camera* camera = Camera::getVisitingCamera();
    return camera == nullptr ||
           (static_cast<unsigned short>(camera->getCameraFlag()) & _cameraMask) != 0;
}

void Node::setKeepsChildQuads(bool keep) {
    if (keep == (_childQuads != nullptr))
        return;
    // A new one rebuilds first, which clears the children's change marks.
    _childQuads.reset(keep ? new ChildQuads() : nullptr);
}

void Node::ChildQuadsDeleter::operator()(ChildQuads* quads) const {
    delete quads;
}

void Node::childQuadChanged(Node* child, bool reordered) {
    _childQuads->childChanged(child, reordered);
}

void Node::childrenChanged() {
    if (_childQuads != nullptr)
        _childQuads->childChanged(nullptr, true);
    // A node that gains or loses children is no longer the leaf its parent kept, or now is.
    noteQuadChange(true);
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible)
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    const bool drawn = isVisitableByVisitingCamera();
    // Most drawn nodes are leaves.
    if (_children.empty()) {
        if (drawn)
            draw(renderer, _modelViewTransform, flags);
        return;
    }
    sortAllChildren();
    if (_childQuads != nullptr && _childQuads->visit(*this, renderer, flags, drawn))
        return;
    // By index and past holes: a child's visit may remove children of this node.
    size_t i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children[i];
        if (child == nullptr)
            continue;
        if (child->_localZOrder >= 0)
            break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (drawn)
        draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) {
        if (Node* child = _children[i])
            child->visit(renderer, _modelViewTransform, flags);
    }
}

void Node::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)renderer;
    (void)transform;
    (void)flags;
}

} // namespace cocos2d
