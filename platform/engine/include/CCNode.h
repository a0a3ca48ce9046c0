#pragma once

#include "CCGeometry.h"
#include "CCMath.h"
#include "CCRef.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cocos2d {

class Action;
class ChildQuads;
class EventDispatcher;
class Renderer;
class Scene;

// Scene-graph node. y grows upward; the anchor point (a fraction of the content size) sits at
// the node's position; a positive rotation turns clockwise. Children are drawn in ascending
// local z order, equals in order of arrival, those below zero before the node itself.
class Node : public Ref {
public:
    static const int INVALID_TAG = -1;

    // Flags a parent hands its children while visiting.
    enum {
        FLAGS_TRANSFORM_DIRTY = 1 << 0,
        FLAGS_CONTENT_SIZE_DIRTY = 1 << 1,
        FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY,
    };

    static Node* create();
    ~Node() override;
    virtual bool init() { return true; }

    // A null child, one that has a parent, this node and its ancestors are refused.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);

    const std::vector<Node*>& getChildren() const {
        compactChildren();
        return _children;
    }
    ssize_t getChildrenCount() const {
        return static_cast<ssize_t>(_children.size() - _childHoles);
    }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    Node* getParent() const { return _parent; }
    // The scene at the root of this node's tree, or null.
    Scene* getScene() const;

    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return _position; }
    void setPositionX(float x) { setPosition(Vec2(x, _position.y)); }
    float getPositionX() const { return _position.x; }
    void setPositionY(float y) { setPosition(Vec2(_position.x, y)); }
    float getPositionY() const { return _position.y; }
    virtual void setPositionZ(float z);
    float getPositionZ() const { return _positionZ; }
    void setPosition3D(const Vec3& position);
    Vec3 getPosition3D() const { return {_position.x, _position.y, _positionZ}; }

    // Degrees, clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return _rotation; }

    virtual void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    // The x scale; meaningful when both are equal.
    float getScale() const { return _scaleX; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }

    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    Vec2 getAnchorPointInPoints() const {
        return {_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height};
    }
    // Inline for sprites, whose texture rectangle sets it.
    virtual void setContentSize(const Size& size) {
        if (size == _contentSize)
            return;
        _contentSize = size;
        _contentSizeDirty = true;
        markTransformDirty();
    }
    const Size& getContentSize() const { return _contentSize; }
    // The content rectangle in the parent's coordinates (axis-aligned bounds).
    Rect getBoundingBox() const;

    // A node made visible again takes the transforms that changed above it while hidden.
    virtual void setVisible(bool visible);
    bool isVisible() const { return _visible; }
    // A child whose z changes goes after the siblings of its new z.
    virtual void setLocalZOrder(int localZOrder);
    int getLocalZOrder() const { return _localZOrder; }
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }

    virtual void setColor(const Color3B& color) { _color = color; }
    const Color3B& getColor() const { return _color; }
    virtual void setOpacity(uint8_t opacity) { _opacity = opacity; }
    uint8_t getOpacity() const { return _opacity; }

    // The node is drawn by the cameras whose flag is in the mask.
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);
    unsigned short getCameraMask() const { return _cameraMask; }

    // Node space to parent space: translate to the position, rotate, scale, then move the
    // anchor point to the origin.
    const Mat4& getNodeToParentTransform() const;
    Mat4 getNodeToWorldTransform() const;
    Mat4 getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    // The same, with points relative to the anchor point.
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;

    EventDispatcher* getEventDispatcher() const;

    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopAllActions();
    ssize_t getNumberOfRunningActions() const;

    // Per-frame update(dt) through the director's scheduler while scheduled.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt) { (void)dt; }

    virtual void onEnter();
    virtual void onExit();
    // Stops the node's actions and updates, and those of its children.
    virtual void cleanup();
    bool isRunning() const { return _running; }

    // Draws the node and its children with the camera that is visiting.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // Draws the node alone; transform is its node-to-world transform.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    // Whether the camera that is visiting draws this node.
    bool isVisitableByVisitingCamera() const;

    // The node keeps the world quads of its children, when they are all plain sprites without
    // children, and draws them from there: a frame computes again only the quads of the
    // children that changed. For nodes of thousands of steady sprites (HUD text). Off by default.
    void setKeepsChildQuads(bool keep);
    bool keepsChildQuads() const { return _childQuads != nullptr; }

protected:
    friend class ChildQuads;

    // What this node draws changed: its parent's kept quads follow. reordered: its place among
    // them, its visibility or its batch state may have changed too.
    void noteQuadChange(bool reordered) {
        // A child already listed as changed has nothing to add but a reorder.
        if (_parent != nullptr && _parent->_childQuads != nullptr &&
            (reordered || !_keptQuadChanged))
            _parent->childQuadChanged(this, reordered);
    }
    Node() = default;
    void sortAllChildren();
    // Closes the holes that removals left, keeping the order of the others.
    void compactChildren() const;
    // A child already taken out of _children leaves the tree.
    static void detachChild(Node* child, bool cleanup);
    // Flags for the children, with the model-view transform brought up to date.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
        uint32_t flags = parentFlags;
        if (_transformUpdated)
            flags |= FLAGS_TRANSFORM_DIRTY;
        if (_contentSizeDirty)
            flags |= FLAGS_CONTENT_SIZE_DIRTY;
        if (flags & FLAGS_DIRTY_MASK)
            updateModelViewTransform(parentTransform);
        _transformUpdated = false;
        _contentSizeDirty = false;
        return flags;
    }
    void updateModelViewTransform(const Mat4& parentTransform);
    void childQuadChanged(Node* child, bool reordered);
    // Children were added or removed.
    void childrenChanged();
    void markTransformDirty() {
        _transformDirty = _transformUpdated = true;
        noteQuadChange(false);
    }

    // A removal leaves a null hole in its child's slot, so that it costs no search and no
    // shift; the holes are closed at once before the list is sorted, visited or handed out.
    mutable std::vector<Node*> _children;
    mutable size_t _childHoles = 0;
    // This node's index in its parent's _children.
    mutable size_t _childSlot = 0;
    Node* _parent = nullptr;
    Vec2 _position;
    float _positionZ = 0.0f;
    float _rotation = 0.0f;
    float _rotationCos = 1.0f;
    float _rotationSin = 0.0f;
    Vec2 _anchorPoint;
    Size _contentSize;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    Color3B _color = Color3B::WHITE;
    uint8_t _opacity = 255;
    bool _visible = true;
    int _localZOrder = 0;
    // Stamped by addChild and setLocalZOrder; breaks ties between equal z.
    uint64_t _orderOfArrival = 0;
    int _tag = INVALID_TAG;
    unsigned short _cameraMask = 1;
    std::string _name;
    bool _running = false;
    bool _reorderChildDirty = false;
    bool _updateScheduled = false;

    // Set while this node is listed in its parent's kept quads as changed; its slot there.
    bool _keptQuadChanged = false;
    uint32_t _keptQuadSlot = 0;
    // Out of line: ChildQuads is the engine's own.
    struct ChildQuadsDeleter {
        void operator()(ChildQuads* quads) const;
    };
    std::unique_ptr<ChildQuads, ChildQuadsDeleter> _childQuads;

    // Node-to-world transform of the last visit.
    Mat4 _modelViewTransform;
    // Set when a visit recomputed _modelViewTransform; cleared by whoever keeps geometry
    // derived from it (a sprite's transformed quad).
    bool _modelViewUpdated = true;
    mutable Mat4 _transform;
    mutable bool _transformDirty = true;
    // Set by a transform change, cleared by the visit that passes it to the children.
    bool _transformUpdated = true;
    bool _contentSizeDirty = true;
};

} // namespace cocos2d
