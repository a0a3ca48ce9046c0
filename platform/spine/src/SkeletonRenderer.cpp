#include "spine/SkeletonRenderer.h"

namespace spine {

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

} // namespace spine
