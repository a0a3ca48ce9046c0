/*
 * Keeps a node's sprite children as one array of world quads, grouped into segments that share a
 * texture, blend function and program state, and hands the segments to the renderer instead of
 * visiting each child. visit picks update, which rewrites only the slots of children that
 * childChanged listed, or rebuild, which walks every child again. When neither works the node is
 * marked ineligible and the ordinary visit takes over until a reorder clears the mark. The
 * renderer shares the array through a shared_ptr, so writable copies it before any write while the
 * renderer still holds it.
 */
#include "CCChildQuads.h"

#include "CCCamera.h"
#include "CCRenderer.h"
#include "CCSprite.h"

#include <typeinfo>

namespace cocos2d {

bool ChildQuads::visit(Node& node, Renderer* renderer, uint32_t flags, bool drawn) {
    if (_ineligible)
        return false;
    const Camera* visiting = Camera::getVisitingCamera();
    // -1 stands for no visiting camera and matches the initial _camera, so quads made without a
    // camera count as current for a visit without one.
    const int camera = visiting != nullptr ? static_cast<int>(visiting->getCameraFlag()) : -1;
    // A dirty flag from the parent or another camera means every child's world quad may differ, so
    // only a full rebuild can be trusted.
    const bool current = _valid && (flags & Node::FLAGS_DIRTY_MASK) == 0 && camera == _camera;
    // update fails when a sprite starts or stops drawing; rebuild then runs, and its failure (a
    // child that is not a plain Sprite, or one that has children) hands the node to the ordinary
    // visit.
    if (!(current && update(node)) && !rebuild(node, flags)) {
        _valid = false;
        _ineligible = true;
        return false;
    }
    _camera = camera;
    // This reference travels with every segment, so the array stays alive for the renderer even
    // after writable replaces _quads.
    const std::shared_ptr<const void> owner = _quads;
    const V3F_C4B_T2F_Quad* quads = _quads->data();
    for (size_t s = 0; s < _segments.size(); ++s) {
        // The node draws itself just before the first segment of children at or above zero, after
        // those below zero.
        if (s == _split && drawn)
            node.draw(renderer, node._modelViewTransform, flags);
        const Segment& segment = _segments[s];
        renderer->addKeptQuads(segment.texture, segment.blendFunc, segment.programState,
                               quads + segment.first, segment.count, owner);
    }
    // When no segment belongs to a child at or above zero (for example 3 segments with _split 3,
    // or none at all), the node draws last.
    if (_split == _segments.size() && drawn)
        node.draw(renderer, node._modelViewTransform, flags);
    return true;
}

ChildQuads::Quads& ChildQuads::writable() {
    // A renderer that has not drawn yet still reads these.
    if (_quads.use_count() > 1)
        _quads = std::make_shared<Quads>(*_quads);
    return *_quads;
}

bool ChildQuads::update(Node& node) {
    if (_changed.empty())
        return true;
    Quads& quads = writable();
    const Camera* camera = Camera::getVisitingCamera();
    const auto cameraFlag =
        camera != nullptr ? static_cast<unsigned short>(camera->getCameraFlag()) : 0;
    for (Node* child : _changed) {
        // Clearing the mark lets childChanged list this child again on a later change.
        child->_keptQuadChanged = false;
        // Hidden ones wait for the reorder that shows them.
        if (!child->_visible || (camera != nullptr && (cameraFlag & child->_cameraMask) == 0))
            continue;
        child->processParentFlags(node._modelViewTransform, 0);
        const auto* sprite = static_cast<const Sprite*>(child);
        const bool draws = !sprite->drawsNothing();
        // A sprite that starts or stops drawing moves the slots of the others.
        if (draws != (child->_keptQuadSlot != kNoSlot))
            return false;
        if (draws)
            sprite->writeWorldQuad(quads[child->_keptQuadSlot]);
    }
    _changed.clear();
    return true;
}

// Rebuilds the array, the segments and the slots from scratch; a false return leaves them partly
// filled, and visit then marks them invalid.
bool ChildQuads::rebuild(Node& node, uint32_t flags) {
    _changed.clear();
    _segments.clear();
    Quads& quads = writable();
    quads.clear();
    // SIZE_MAX means no child at or above zero has been seen yet.
    _split = SIZE_MAX;
    // The node's children are compacted and sorted.
    for (Node* child : node._children) {
        child->_keptQuadChanged = false;
        child->_keptQuadSlot = kNoSlot;
        // typeid compares exact types, so a subclass of Sprite also sends the node to the ordinary
        // visit.
        if (typeid(*child) != typeid(Sprite) || !child->_children.empty())
            return false;
        // The split is taken at the first child with z at or above zero, even a hidden one, as the
        // index of the next segment to open.
        if (_split == SIZE_MAX && child->_localZOrder >= 0)
            _split = _segments.size();
        if (!child->_visible)
            continue;
        child->processParentFlags(node._modelViewTransform, flags);
        if (!child->isVisitableByVisitingCamera())
            continue;
        auto* sprite = static_cast<Sprite*>(child);
        const V3F_C4B_T2F_Quad* quad = sprite->getWorldQuad();
        if (quad == nullptr)
            continue;
        const BlendFunc& blendFunc = sprite->getBlendFunc();
        // A segment also opens at the split, so children on both sides of the node never share
        // one. For example, two sprites with the same texture at z -1 and 1 give _split 1 and two
        // segments.
        const bool opens = _segments.empty() || _segments.size() == _split ||
                           _segments.back().texture != sprite->getTexture() ||
                           !(_segments.back().blendFunc == blendFunc) ||
                           _segments.back().programState != sprite->getGLProgramState();
        if (opens) {
            _segments.push_back(Segment{sprite->getTexture(), blendFunc,
                                        sprite->getGLProgramState(), quads.size(), 0});
        }
        // The slot is the quad's index in the array; update writes the child's new quad there.
        child->_keptQuadSlot = static_cast<uint32_t>(quads.size());
        quads.push_back(*quad);
        ++_segments.back().count;
    }
    // No child at or above zero: the node is drawn after every segment.
    if (_split == SIZE_MAX)
        _split = _segments.size();
    _valid = true;
    return true;
}

} // namespace cocos2d
