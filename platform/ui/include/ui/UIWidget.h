#pragma once

#include "CCNode.h"

namespace cocos2d {
namespace ui {

// Base of the engine's widgets: a node that can be switched off for input as a whole.
class Widget : public Node {
public:
    static Widget* create();

    // A disabled widget takes no input, whatever its touch flag.
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    virtual void setTouchEnabled(bool enabled) { _touchEnabled = enabled; }
    bool isTouchEnabled() const { return _touchEnabled; }

protected:
    Widget() = default;

    bool _enabled = true;
    bool _touchEnabled = false;
};

} // namespace ui
} // namespace cocos2d
