/*
 * Draws a Spine skeleton as a cocos2d node. Loading creates the skeleton instance from the asset's
 * data, and pose, skin and attachment calls are passed to the spSkeleton functions. On each draw,
 * the batcher turns the skeleton into one shared vertex and index buffer split into batches, and
 * each batch is submitted as a triangles command with its own texture and blend function. Optional
 * slot and bone debug lines go through a DrawNode that is created on first use and released by the
 * destructor.
 */
#include "spine/SkeletonRenderer.h"

#include "CCDrawNode.h"
#include "CCRenderer.h"
#include "CCTexture2D.h"

namespace spine {

namespace {

// The batcher calls this to ask a batch's texture whether its alpha is premultiplied, so every
// texture it sees must be a cocos2d::Texture2D.
bool premultipliedTexture(const void* texture) {
    return static_cast<const cocos2d::Texture2D*>(texture)->hasPremultipliedAlpha();
}

// Premultiplied additive uses ONE, ONE because the colour already carries its alpha. The other
// three cases use the presets that match the texture's alpha mode.
cocos2d::BlendFunc blendFunc(const SkeletonBatch& batch) {
    if (batch.blendMode == spBlendMode::Additive) {
        return batch.premultipliedAlpha ? cocos2d::BlendFunc{GL_ONE, GL_ONE}
                                        : cocos2d::BlendFunc::ADDITIVE;
    }
    return batch.premultipliedAlpha ? cocos2d::BlendFunc::ALPHA_PREMULTIPLIED
                                    : cocos2d::BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

const cocos2d::Color4F kSlotOutline(0, 0, 1, 1);
const cocos2d::Color4F kBoneLine(1, 0, 0, 1);
const cocos2d::Color4F kBoneOrigin(0, 1, 0, 1);
constexpr float kDebugRadius = 1.0f;

} // namespace

SkeletonRenderer::SkeletonRenderer() : _batcher(premultipliedTexture) {}

SkeletonRenderer::~SkeletonRenderer() {
    if (_debugDraw != nullptr)
        _debugDraw->release();
}

// On a failed load the node is deleted and null is returned. Otherwise the node is autoreleased,
// so the caller must retain it or add it to the scene.
SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile,
                                                   const std::string& atlasFile, float scale) {
    auto* node = new SkeletonRenderer();
    if (!node->initWithFile(skeletonDataFile, atlasFile, scale)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool SkeletonRenderer::initWithFile(const std::string& skeletonDataFile,
                                    const std::string& atlasFile, float scale) {
    _asset = loadSkeletonAsset(skeletonDataFile, atlasFile, scale);
    if (_asset == nullptr)
        return false;
    // The skeleton exists only after a successful load, and every other method dereferences it.
    _skeleton = spSkeleton_create(*_asset->data);
    return true;
}

void SkeletonRenderer::updateWorldTransform() {
    spSkeleton_updateWorldTransform(_skeleton.get());
}

void SkeletonRenderer::setToSetupPose() {
    spSkeleton_setToSetupPose(_skeleton.get());
}

void SkeletonRenderer::setBonesToSetupPose() {
    spSkeleton_setBonesToSetupPose(_skeleton.get());
}

void SkeletonRenderer::setSlotsToSetupPose() {
    spSkeleton_setSlotsToSetupPose(_skeleton.get());
}

bool SkeletonRenderer::setSkin(const std::string& skinName) {
    return setSkin(skinName.c_str());
}

bool SkeletonRenderer::setSkin(const char* skinName) {
    return spSkeleton_setSkinByName(_skeleton.get(), skinName) != 0;
}

bool SkeletonRenderer::setAttachment(const std::string& slotName,
                                     const std::string& attachmentName) {
    return setAttachment(slotName, attachmentName.c_str());
}

bool SkeletonRenderer::setAttachment(const std::string& slotName, const char* attachmentName) {
    return spSkeleton_setAttachment(_skeleton.get(), slotName.c_str(), attachmentName) != 0;
}

void SkeletonRenderer::draw(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform,
                            uint32_t flags) {
    // Node colour and opacity are bytes from 0 to 255, scaled to 0 to 1. For example, opacity 128
    // gives a tint alpha of about 0.502.
    const float tint[4] = {_color.r / 255.0f, _color.g / 255.0f, _color.b / 255.0f,
                           _opacity / 255.0f};
    // The buffers are rebuilt on every draw. Each batch addresses them by its firstVertex and
    // firstIndex offsets.
    _batcher.build(*_skeleton, tint);
    const cocos2d::V3F_C4B_T2F* vertices = _batcher.vertices();
    const uint16_t* indices = _batcher.indices();
    for (const SkeletonBatch& batch : _batcher.batches()) {
        renderer->addTriangles(static_cast<cocos2d::Texture2D*>(batch.texture), blendFunc(batch),
                               nullptr, vertices + batch.firstVertex, batch.vertexCount,
                               indices + batch.firstIndex, batch.indexCount, transform);
    }
    // The debug commands are submitted after the skeleton's triangles.
    if (_debugSlots || _debugBones)
        drawDebug(renderer, transform, flags);
}

void SkeletonRenderer::drawDebug(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform,
                                 uint32_t flags) {
    // The node is retained so that it outlives autorelease. The destructor balances this retain.
    if (_debugDraw == nullptr) {
        _debugDraw = cocos2d::DrawNode::create();
        _debugDraw->retain();
    }
    _debugDraw->clear();
    // Closed outlines of the region quads and of the mesh hulls.
    if (_debugSlots) {
        // One member buffer is reused for every slot, so there is no allocation per slot.
        std::vector<float>& world = _debugWorld;
        for (const spSlot* slot : _skeleton->drawOrder) {
            int count = spSlot_computeWorldVertices(*_skeleton, *slot, world);
            // A mesh is outlined by its hull, the first of its vertices.
            if (count > 0 && slot->attachment->type != spAttachmentType::Region)
                count = static_cast<const spMeshBase*>(slot->attachment)->hullLength / 2;
            for (int i = 0; i < count; ++i) {
                // The index wraps to 0 to close the outline. With a count of 4, this draws 0-1,
                // 1-2, 2-3 and 3-0.
                const int next = (i + 1) % count;
                _debugDraw->drawSegment(
                    cocos2d::Vec2(world[size_t(i) * 2], world[size_t(i) * 2 + 1]),
                    cocos2d::Vec2(world[size_t(next) * 2], world[size_t(next) * 2 + 1]),
                    kDebugRadius, kSlotOutline);
            }
        }
    }
    // Each bone as a line along its length from its origin, and the origin as a dot.
    if (_debugBones) {
        for (const spBone& bone : _skeleton->bones) {
            const cocos2d::Vec2 origin(bone.worldX, bone.worldY);
            const float length = bone.data->length;
            // m00 and m10 form the bone's x axis in world space, so scaling them by the length
            // gives the bone's end point.
            _debugDraw->drawSegment(origin,
                                    origin + cocos2d::Vec2(bone.m00 * length, bone.m10 * length),
                                    kDebugRadius, kBoneLine);
        }
        for (const spBone& bone : _skeleton->bones) {
            const cocos2d::Vec2 origin(bone.worldX, bone.worldY);
            // A zero-length segment with twice the radius draws a dot. It comes in a second pass,
            // after all the lines.
            _debugDraw->drawSegment(origin, origin, kDebugRadius * 2, kBoneOrigin);
        }
    }
    // The same transform is used, so the debug lines stay in the skeleton's space.
    _debugDraw->draw(renderer, transform, flags);
}

} // namespace spine
