#pragma once

#include "CCGeometry.h"
#include "CCRef.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace cocos2d {

class Action;

// Scene-graph node: children, transform fields, actions. Drawing is done by subclasses.
class Node : public Ref {
public:
    static const int INVALID_TAG = -1;

    static Node* create();
    ~Node() override;

    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);

    const std::vector<Node*>& getChildren() const { return _children; }
    ssize_t getChildrenCount() const { return static_cast<ssize_t>(_children.size()); }
    Node* getChildByTag(int tag) const;
    Node* getParent() const { return _parent; }

    virtual void setPosition(const Vec2& position) { _position = position; }
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return _position; }
    virtual void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }
    virtual void setLocalZOrder(int localZOrder);
    int getLocalZOrder() const { return _localZOrder; }
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    virtual void setAnchorPoint(const Vec2& anchor) { _anchorPoint = anchor; }
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual void setContentSize(const Size& size) { _contentSize = size; }
    const Size& getContentSize() const { return _contentSize; }
    void setScale(float scale) { _scaleX = _scaleY = scale; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }

    // Position of a local point in world space (translation and scale only).
    Vec2 convertToWorldSpace(const Vec2& local) const;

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

    // Visits visible children in ascending local z order, drawing each node.
    virtual void visit();
    virtual void draw() {}

protected:
    Node() = default;
    virtual bool init() { return true; }
    void sortChildren();
    // A child already taken out of _children leaves the tree.
    static void detachChild(Node* child, bool cleanup);

    std::vector<Node*> _children;
    Node* _parent = nullptr;
    Vec2 _position;
    Vec2 _anchorPoint;
    Size _contentSize;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    bool _visible = true;
    int _localZOrder = 0;
    int _tag = INVALID_TAG;
    std::string _name;
    bool _running = false;
    bool _childrenDirty = false;
    bool _updateScheduled = false;
};

class Scene : public Node {
public:
    static Scene* create();
};

class Texture2D : public Ref {
public:
    enum class PixelFormat { RGBA8888 };

    Texture2D() = default;
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    Size getContentSize() const {
        return Size(static_cast<float>(_pixelsWide), static_cast<float>(_pixelsHigh));
    }

protected:
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
};

class Sprite : public Node {
public:
    static Sprite* create();
    ~Sprite() override;

    virtual void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }

protected:
    Sprite() { _anchorPoint = Vec2::ANCHOR_MIDDLE; }
    Texture2D* _texture = nullptr;
};

class DrawNode : public Node {
public:
    static DrawNode* create();

    virtual void clear() {}
};

} // namespace cocos2d
