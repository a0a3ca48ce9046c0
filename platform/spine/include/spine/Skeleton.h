#pragma once

// A posable instance of a skeleton data: bones with local and world transforms, slots with
// colour, attachment and deformation, IK constraints, skin and draw order.
#include "spine/SkeletonData.h"

#include <memory>
#include <vector>

struct spBone {
    const spBoneData* data = nullptr;
    spBone* parent = nullptr;
    // Local pose, relative to the parent.
    float x = 0;
    float y = 0;
    float rotation = 0;
    // The rotation after IK constraints; the world transform uses it.
    float rotationIK = 0;
    float scaleX = 1;
    float scaleY = 1;
    bool flipX = false;
    bool flipY = false;
    // World transform: a 2x2 matrix (flips included) and the origin.
    float m00 = 1;
    float m01 = 0;
    float m10 = 0;
    float m11 = 1;
    float worldX = 0;
    float worldY = 0;
    float worldRotation = 0;
    float worldScaleX = 1;
    float worldScaleY = 1;
    bool worldFlipX = false;
    bool worldFlipY = false;
};

struct spSlot {
    // Replaces the attachment; a different one drops the deformation offsets.
    void setAttachment(const spAttachment* attachment);

    const spSlotData* data = nullptr;
    spBone* bone = nullptr;
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    const spAttachment* attachment = nullptr;
    // Deformation offsets of the current mesh attachment; empty when it is not deformed.
    std::vector<float> attachmentVertices;
};

struct spIkConstraint {
    const spIkConstraintData* data = nullptr;
    // bones[1] is null for a one-bone constraint.
    spBone* bones[2] = {nullptr, nullptr};
    spBone* target = nullptr;
    float mix = 1;
    int bendDirection = 1;
    // The constrained bones' descendants, in bone order: their world transforms follow.
    std::vector<spBone*> descendants;
};

struct spSkeleton {
    explicit spSkeleton(const spSkeletonData& data);
    spSkeleton(const spSkeleton&) = delete;
    spSkeleton& operator=(const spSkeleton&) = delete;

    const spSkeletonData& data;
    std::vector<spBone> bones;
    std::vector<spSlot> slots;
    std::vector<spSlot*> drawOrder;
    std::vector<spIkConstraint> ikConstraints;
    const spSkin* skin = nullptr;
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    float x = 0;
    float y = 0;
    bool flipX = false;
    bool flipY = false;
};

std::unique_ptr<spSkeleton> spSkeleton_create(const spSkeletonData& data);

// World transforms of every bone, IK constraints applied in their order.
void spSkeleton_updateWorldTransform(spSkeleton* skeleton);
void spSkeleton_setToSetupPose(spSkeleton* skeleton);
void spSkeleton_setBonesToSetupPose(spSkeleton* skeleton);
// Colours, setup attachments and the setup draw order.
void spSkeleton_setSlotsToSetupPose(spSkeleton* skeleton);

spBone* spSkeleton_findBone(spSkeleton* skeleton, const char* boneName);
spSlot* spSkeleton_findSlot(spSkeleton* skeleton, const char* slotName);
spIkConstraint* spSkeleton_findIkConstraint(spSkeleton* skeleton, const char* name);

// Switching skins keeps, in each slot, the new skin's attachment of the same name as the old
// skin's; with no skin before, the setup attachments of the new skin are attached. Null: none.
void spSkeleton_setSkin(spSkeleton* skeleton, const spSkin* skin);
// 1 when the skin exists (or skinName is null, which sets none), else 0 and nothing changes.
int spSkeleton_setSkinByName(spSkeleton* skeleton, const char* skinName);

// The skin's attachment, else the default skin's, else null.
const spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* skeleton, int slotIndex,
                                                         const std::string& attachmentName);
// The world positions of the slot's region or mesh attachment, as (x, y) pairs in world (resized
// to fit); the vertex count, 0 for no attachment or a bounding box.
int spSlot_computeWorldVertices(const spSkeleton& skeleton, const spSlot& slot,
                                std::vector<float>& world);

// 1 when the slot exists and the attachment was found (a null name clears it), else 0.
int spSkeleton_setAttachment(spSkeleton* skeleton, const char* slotName,
                             const char* attachmentName);
