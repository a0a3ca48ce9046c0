#pragma once

// The world quads a node keeps of its sprite children between frames. Internal to the engine.
#include "CCNode.h"
#include "ccTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace cocos2d {

class GLProgramState;
class Renderer;
class Texture2D;

// Kept while nothing that decides their order or batches changes: then a frame computes again
// only the quads of the children that reported a change. Any child that is not a plain sprite
// without children leaves the node to the ordinary visit until the children change.
class ChildQuads {
public:
    static constexpr uint32_t kNoSlot = UINT32_MAX;

    // A child's quad changed; reordered: its place, visibility or batch may have too.
    // Inline: every setter of a kept child ends here.
    void childChanged(Node* child, bool reordered) {
        if (reordered) {
            _valid = false;
            _ineligible = false;
            return;
        }
        if (!_valid || child->_keptQuadChanged)
            return;
        child->_keptQuadChanged = true;
        _changed.push_back(child);
    }
    // Draws the children (and the node between those below zero and the others); false when
    // the ordinary visit must do it.
    bool visit(Node& node, Renderer* renderer, uint32_t flags, bool drawn);

private:
    struct Segment {
        Texture2D* texture;
        BlendFunc blendFunc;
        GLProgramState* programState;
        size_t first;
        size_t count;
    };
    using Quads = std::vector<V3F_C4B_T2F_Quad>;

    bool rebuild(Node& node, uint32_t flags);
    bool update(Node& node);
    // The quads to write: a copy when a renderer still holds the ones it was given.
    Quads& writable();

    std::shared_ptr<Quads> _quads = std::make_shared<Quads>();
    std::vector<Segment> _segments;
    // Segments before this one are of children below zero.
    size_t _split = 0;
    std::vector<Node*> _changed;
    bool _valid = false;
    bool _ineligible = false;
    // The camera the quads were made for: its flag, or -1 for none.
    int _camera = -1;
};

} // namespace cocos2d
