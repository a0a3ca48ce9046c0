#pragma once

// A node that shows a skeleton: its slots' attachments in draw order, with debug outlines of
// slots and bones on request.
#include "CCNode.h"
#include "spine/Skeleton.h"
#include "spine/SkeletonAsset.h"
#include "spine/SkeletonBatcher.h"

#include <memory>
#include <string>

namespace cocos2d {
class DrawNode;
}

namespace spine {

class SkeletonRenderer : public cocos2d::Node {
public:
    // An autoreleased node, or null (with a log line) when a file cannot be loaded.
    static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile,
                                            const std::string& atlasFile, float scale = 1);

    spSkeleton* getSkeleton() const { return _skeleton.get(); }

    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }
    void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
    bool getDebugSlotsEnabled() const { return _debugSlots; }
    void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
    bool getDebugBonesEnabled() const { return _debugBones; }

    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();

    // False when there is no such skin; null sets none.
    bool setSkin(const std::string& skinName);
    bool setSkin(const char* skinName);
    // False when the slot or the attachment does not exist; a null attachment name clears it.
    bool setAttachment(const std::string& slotName, const std::string& attachmentName);
    bool setAttachment(const std::string& slotName, const char* attachmentName);

    // The attachments in draw order, batched by texture and blend mode, tinted by the node's
    // colour and opacity; then the debug outlines that are on.
    void draw(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform, uint32_t flags) override;

protected:
    SkeletonRenderer();
    ~SkeletonRenderer() override;
    bool initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                      float scale);

    void drawDebug(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform, uint32_t flags);

    std::shared_ptr<const SkeletonAsset> _asset;
    std::unique_ptr<spSkeleton> _skeleton;
    SkeletonBatcher _batcher;
    // Made when a debug outline is first drawn.
    cocos2d::DrawNode* _debugDraw = nullptr;
    std::vector<float> _debugWorld;
    float _timeScale = 1;
    bool _debugSlots = false;
    bool _debugBones = false;
};

} // namespace spine
