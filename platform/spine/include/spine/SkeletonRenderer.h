#pragma once

// A node that shows a skeleton: its slots' attachments in draw order, with debug outlines of
// slots and bones on request.
#include "CCNode.h"
#include "spine/Skeleton.h"
#include "spine/SkeletonAsset.h"

#include <memory>
#include <string>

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

protected:
    SkeletonRenderer() = default;
    bool initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                      float scale);

    std::shared_ptr<const SkeletonAsset> _asset;
    std::unique_ptr<spSkeleton> _skeleton;
    float _timeScale = 1;
    bool _debugSlots = false;
    bool _debugBones = false;
};

} // namespace spine
