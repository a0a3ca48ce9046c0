/*
 * Poses a skeleton instance built from shared setup data. Bones, slots and IK constraints are
 * created once with their links resolved by index, then reset to setup values and given world
 * transforms. spSkeleton_updateWorldTransform computes each bone from its parent in array order,
 * then applies each IK constraint with a non-zero mix and recomputes the bones under it. Slots
 * hold their current attachment, looked up by name in the active skin and then the default skin,
 * and changing it drops the slot's deform vertices. World vertices read bone matrices as of the
 * last update.
 */
#include "spine/Skeleton.h"

#include "MathUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Uses rotationIK, not rotation, so IK results stored there are what gets drawn; the parent must
// already be updated, which array order provides. m00/m01 map local x/y to world x, and m10/m11 to
// world y; a flip negates one row, which mirrors that world axis.
void updateBoneWorldTransform(spBone& bone, const spSkeleton& skeleton) {
    const spBone* parent = bone.parent;
    float worldRotation;
    if (parent != nullptr) {
        bone.worldX = bone.x * parent->m00 + bone.y * parent->m01 + parent->worldX;
        bone.worldY = bone.x * parent->m10 + bone.y * parent->m11 + parent->worldY;
        if (bone.data->inheritScale) {
            bone.worldScaleX = parent->worldScaleX * bone.scaleX;
            bone.worldScaleY = parent->worldScaleY * bone.scaleY;
        } else {
            bone.worldScaleX = bone.scaleX;
            bone.worldScaleY = bone.scaleY;
        }
        worldRotation =
            bone.data->inheritRotation ? parent->worldRotation + bone.rotationIK : bone.rotationIK;
        // Flips cancel in pairs: a flipped child under a flipped parent is unflipped in the world.
        bone.worldFlipX = parent->worldFlipX != bone.flipX;
        bone.worldFlipY = parent->worldFlipY != bone.flipY;
    } else {
        // The skeleton's flips mirror the root about the skeleton's origin.
        bone.worldX = (skeleton.flipX ? -bone.x : bone.x) + skeleton.x;
        bone.worldY = (skeleton.flipY ? -bone.y : bone.y) + skeleton.y;
        bone.worldScaleX = bone.scaleX;
        bone.worldScaleY = bone.scaleY;
        worldRotation = bone.rotationIK;
        bone.worldFlipX = skeleton.flipX != bone.flipX;
        bone.worldFlipY = skeleton.flipY != bone.flipY;
    }
    bone.worldRotation = worldRotation;
    float sine;
    float cosine;
    spine_math::sinCosDegrees(worldRotation, sine, cosine);
    bone.m00 = cosine * bone.worldScaleX;
    bone.m10 = sine * bone.worldScaleX;
    bone.m01 = -sine * bone.worldScaleY;
    bone.m11 = cosine * bone.worldScaleY;
    if (bone.worldFlipX) {
        bone.m00 = -bone.m00;
        bone.m01 = -bone.m01;
    }
    if (bone.worldFlipY) {
        bone.m10 = -bone.m10;
        bone.m11 = -bone.m11;
    }
}

// +1 when the bone's world matrix keeps orientation, -1 when it mirrors: a mirrored bone's
// picture turns the other way when its rotation grows.
float orientation(const spBone& bone) {
    // Sign of the matrix determinant; a single flip or one negative scale makes it negative.
    return bone.m00 * bone.m11 - bone.m01 * bone.m10 < 0 ? -1.0f : 1.0f;
}

// Turns the bone (by its IK rotation, weighted by mix) so that the world direction from
// (fromX, fromY) to (toX, toY), which currently points at currentAngle, points at the target.
void turnToward(spBone& bone, float currentAngle, float fromX, float fromY, float toX, float toY,
                float mix) {
    // The turn is wrapped, so a needed change of 190 degrees becomes -170 and the bone goes the
    // short way. A mix of 0.5 applies half the turn on top of rotation.
    const float wanted = spine_math::atan2Degrees(toY - fromY, toX - fromX);
    const float turn = spine_math::wrapDegrees(wanted - currentAngle) * orientation(bone);
    bone.rotationIK = bone.rotation + turn * mix;
}

// World angle of the bone's local x axis, including scale signs and flips.
float boneAxisAngle(const spBone& bone) {
    return spine_math::atan2Degrees(bone.m10, bone.m00);
}

// With bones[1] null, only bones[0] is aimed at the target; otherwise bones[0] is the parent and
// bones[1] the child of a two-bone chain. The child's final world matrix is set by the caller's
// pass over the constraint's descendants.
void applyIk(spIkConstraint& constraint, const spSkeleton& skeleton) {
    spBone& parent = *constraint.bones[0];
    const spBone& target = *constraint.target;
    const float mix = constraint.mix;
    if (constraint.bones[1] == nullptr) {
        turnToward(parent, boneAxisAngle(parent), parent.worldX, parent.worldY, target.worldX,
                   target.worldY, mix);
        updateBoneWorldTransform(parent, skeleton);
        return;
    }
    spBone& child = *constraint.bones[1];
    // Law of cosines on the triangle parent origin, child origin, target.
    const float dx = child.worldX - parent.worldX;
    const float dy = child.worldY - parent.worldY;
    const float l1 = std::sqrt(dx * dx + dy * dy);
    // The child's reach is its setup length times its world x scale, with the sign dropped.
    const float l2 = std::fabs(child.data->length * child.worldScaleX);
    const float tx = target.worldX - parent.worldX;
    const float ty = target.worldY - parent.worldY;
    const float d = std::sqrt(tx * tx + ty * ty);
    float bend = 0;
    // With a zero-length parent span or the target on the parent's origin, the triangle is
    // undefined, so no bend is applied.
    if (l1 > 0 && d > 0) {
        // Clamping keeps acos defined for a target out of reach: too far gives cosine 1 and a
        // straight chain aimed at it, and too close gives -1 and a folded chain. Example: l1 3, l2
        // 4 and d 5 give cosine 0.6, a bend of about 53 degrees at the parent.
        const float cosine = std::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.0f, 1.0f);
        bend = std::acos(cosine) * spine_math::kDegreesPerRadian;
    }
    // A positive bend direction makes the child turn counter-clockwise from its parent (as the
    // picture shows it, so a mirrored parent bends the other way).
    const float wanted = spine_math::atan2Degrees(ty, tx) -
                         float(constraint.bendDirection) * orientation(parent) * bend;
    const float current = spine_math::atan2Degrees(dy, dx);
    // The parent is turned so that the direction to its child's origin, not its own x axis,
    // reaches the wanted angle.
    parent.rotationIK =
        parent.rotation + spine_math::wrapDegrees(wanted - current) * orientation(parent) * mix;
    // Both are recomputed before the child is aimed, because the child's world position and axis
    // depend on the parent's new rotation.
    updateBoneWorldTransform(parent, skeleton);
    updateBoneWorldTransform(child, skeleton);
    // Only the child's rotationIK changes here; its world matrix is refreshed afterwards as one of
    // the constraint's descendants.
    turnToward(child, boneAxisAngle(child), child.worldX, child.worldY, target.worldX,
               target.worldY, mix);
}

} // namespace

// Setting the same attachment again keeps the deform vertices; a different one, or null, clears
// them, since they belonged to the old attachment.
void spSlot::setAttachment(const spAttachment* newAttachment) {
    if (newAttachment == attachment)
        return;
    attachment = newAttachment;
    attachmentVertices.clear();
}

// bones is sized before any pointer into it is taken and is not resized afterwards, so parent,
// slot bone and constraint pointers stay valid. Links are resolved through the data's index
// fields.
spSkeleton::spSkeleton(const spSkeletonData& data) : data(data) {
    bones.resize(data.bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        const spBoneData* boneData = data.bones[i].get();
        bones[i].data = boneData;
        if (boneData->parent != nullptr)
            bones[i].parent = &bones[size_t(boneData->parent->index)];
    }
    slots.resize(data.slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].data = data.slots[i].get();
        slots[i].bone = &bones[size_t(slots[i].data->boneData->index)];
        // Draw order starts as slot order.
        drawOrder.push_back(&slots[i]);
    }
    ikConstraints.resize(data.ikConstraints.size());
    for (size_t i = 0; i < ikConstraints.size(); ++i) {
        spIkConstraint& constraint = ikConstraints[i];
        const spIkConstraintData& constraintData = *data.ikConstraints[i];
        constraint.data = &constraintData;
        // Only the first two listed bones are used.
        for (size_t b = 0; b < constraintData.bones.size() && b < 2; ++b)
            constraint.bones[b] = &bones[size_t(constraintData.bones[b]->index)];
        constraint.target = &bones[size_t(constraintData.target->index)];
        // Bones come after their parents, so one pass marks the whole subtree.
        std::vector<bool> inSubtree(bones.size(), false);
        const size_t root = size_t(constraint.bones[0]->data->index);
        inSubtree[root] = true;
        // Descendants exclude the root and are listed in array order, parents before children, so
        // updating them in turn sees each parent already placed.
        for (size_t b = root + 1; b < bones.size(); ++b) {
            const spBone* parent = bones[b].parent;
            if (parent != nullptr && inSubtree[size_t(parent->data->index)]) {
                inSubtree[b] = true;
                constraint.descendants.push_back(&bones[b]);
            }
        }
    }
    // Constraints nearer the root first, so that a later one works on bones already placed.
    std::stable_sort(ikConstraints.begin(), ikConstraints.end(),
                     [](const spIkConstraint& a, const spIkConstraint& b) {
                         // Because the sort is stable, constraints sharing a root bone keep their
                         // data order.
                         return a.bones[0]->data->index < b.bones[0]->data->index;
                     });
    // Setup pose first and world transforms second, so the skeleton can be drawn right after
    // construction.
    spSkeleton_setToSetupPose(this);
    spSkeleton_updateWorldTransform(this);
}

std::unique_ptr<spSkeleton> spSkeleton_create(const spSkeletonData& data) {
    return std::make_unique<spSkeleton>(data);
}

// Resetting rotationIK to rotation first keeps IK from an earlier update from building up.
// Constraints then run in root order, and a mix of 0 skips a constraint entirely.
void spSkeleton_updateWorldTransform(spSkeleton* skeleton) {
    for (spBone& bone : skeleton->bones) {
        bone.rotationIK = bone.rotation;
        updateBoneWorldTransform(bone, *skeleton);
    }
    for (spIkConstraint& constraint : skeleton->ikConstraints) {
        if (constraint.mix == 0)
            continue;
        applyIk(constraint, *skeleton);
        // Bones under the constraint are recomputed from their moved ancestors, including a
        // two-bone child whose rotation applyIk changed last.
        for (spBone* bone : constraint.descendants)
            updateBoneWorldTransform(*bone, *skeleton);
    }
}

void spSkeleton_setToSetupPose(spSkeleton* skeleton) {
    spSkeleton_setBonesToSetupPose(skeleton);
    spSkeleton_setSlotsToSetupPose(skeleton);
}

// Resets local bone values and each constraint's mix and bend direction from data; world
// transforms are not updated here.
void spSkeleton_setBonesToSetupPose(spSkeleton* skeleton) {
    for (spBone& bone : skeleton->bones) {
        const spBoneData& data = *bone.data;
        bone.x = data.x;
        bone.y = data.y;
        bone.rotation = data.rotation;
        bone.rotationIK = data.rotation;
        bone.scaleX = data.scaleX;
        bone.scaleY = data.scaleY;
        bone.flipX = data.flipX;
        bone.flipY = data.flipY;
    }
    for (spIkConstraint& constraint : skeleton->ikConstraints) {
        constraint.mix = constraint.data->mix;
        constraint.bendDirection = constraint.data->bendDirection;
    }
}

// Each slot gets its setup color and attachment, found through the current skin and then the
// default skin. Deform vertices are cleared even if the attachment is unchanged, and drawOrder
// goes back to slot order, which relies on it having one entry per slot.
void spSkeleton_setSlotsToSetupPose(spSkeleton* skeleton) {
    for (size_t i = 0; i < skeleton->slots.size(); ++i) {
        spSlot& slot = skeleton->slots[i];
        const spSlotData& data = *slot.data;
        slot.r = data.r;
        slot.g = data.g;
        slot.b = data.b;
        slot.a = data.a;
        slot.setAttachment(
            data.attachmentName.empty()
                ? nullptr
                : spSkeleton_getAttachmentForSlotIndex(skeleton, int(i), data.attachmentName));
        slot.attachmentVertices.clear();
        skeleton->drawOrder[i] = &slot;
    }
}

namespace {

// Matches on data->name; a null name finds nothing, and with repeated names the first in array
// order wins.
template <class T> T* findByName(std::vector<T>& items, const char* name) {
    if (name == nullptr)
        return nullptr;
    for (T& item : items) {
        if (item.data->name == name)
            return &item;
    }
    return nullptr;
}

} // namespace

spBone* spSkeleton_findBone(spSkeleton* skeleton, const char* boneName) {
    return findByName(skeleton->bones, boneName);
}

spSlot* spSkeleton_findSlot(spSkeleton* skeleton, const char* slotName) {
    return findByName(skeleton->slots, slotName);
}

spIkConstraint* spSkeleton_findIkConstraint(spSkeleton* skeleton, const char* name) {
    return findByName(skeleton->ikConstraints, name);
}

// With a previous skin, only slots still showing that skin's attachment are switched, and only
// when the new skin has one under the same name, so attachments set by other means are kept.
// Without a previous skin, slots with a setup attachment name take the new skin's entry when it
// has one. A null skin changes no slot and only clears the active skin.
void spSkeleton_setSkin(spSkeleton* skeleton, const spSkin* skin) {
    if (skin != nullptr) {
        if (skeleton->skin != nullptr) {
            skeleton->skin->forEach(
                [&](int slotIndex, const std::string& name, const spAttachment* attachment) {
                    spSlot& slot = skeleton->slots[size_t(slotIndex)];
                    if (slot.attachment != attachment)
                        return;
                    if (const spAttachment* replacement = skin->getAttachment(slotIndex, name))
                        slot.setAttachment(replacement);
                });
        } else {
            for (size_t i = 0; i < skeleton->slots.size(); ++i) {
                spSlot& slot = skeleton->slots[i];
                const std::string& name = slot.data->attachmentName;
                if (name.empty())
                    continue;
                if (const spAttachment* attachment = skin->getAttachment(int(i), name))
                    slot.setAttachment(attachment);
            }
        }
    }
    skeleton->skin = skin;
}

// Returns 1 on success, including a null name, which clears the skin. Returns 0 when no skin has
// that name, leaving the current skin in place.
int spSkeleton_setSkinByName(spSkeleton* skeleton, const char* skinName) {
    if (skinName == nullptr) {
        spSkeleton_setSkin(skeleton, nullptr);
        return 1;
    }
    const spSkin* skin = skeleton->data.findSkin(skinName);
    if (skin == nullptr)
        return 0;
    spSkeleton_setSkin(skeleton, skin);
    return 1;
}

// The active skin is searched first and the data's default skin second; the result is null when
// neither has the name for that slot.
const spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* skeleton, int slotIndex,
                                                         const std::string& attachmentName) {
    if (skeleton->skin != nullptr) {
        if (const spAttachment* attachment =
                skeleton->skin->getAttachment(slotIndex, attachmentName))
            return attachment;
    }
    const spSkin* defaultSkin = skeleton->data.defaultSkin;
    return defaultSkin != nullptr ? defaultSkin->getAttachment(slotIndex, attachmentName) : nullptr;
}

// Returns 0 and leaves the slot unchanged when the slot or the attachment is not found; a null
// attachment name empties the slot and returns 1.
int spSkeleton_setAttachment(spSkeleton* skeleton, const char* slotName,
                             const char* attachmentName) {
    spSlot* slot = spSkeleton_findSlot(skeleton, slotName);
    if (slot == nullptr)
        return 0;
    if (attachmentName == nullptr) {
        slot->setAttachment(nullptr);
        return 1;
    }
    const int slotIndex = slot->data->index;
    const spAttachment* attachment =
        spSkeleton_getAttachmentForSlotIndex(skeleton, slotIndex, attachmentName);
    if (attachment == nullptr)
        return 0;
    slot->setAttachment(attachment);
    return 1;
}

// Writes x, y pairs for the slot's attachment from the bone transforms as last updated, resizing
// world to fit. It returns the vertex count, which is 4 for a region quad and the mesh's count for
// meshes. Bounding boxes and empty slots return 0 and leave world untouched.
int spSlot_computeWorldVertices(const spSkeleton& skeleton, const spSlot& slot,
                                std::vector<float>& world) {
    const spAttachment* attachment = slot.attachment;
    if (attachment == nullptr)
        return 0;
    switch (attachment->type) {
    case spAttachmentType::Region:
        world.resize(8);
        static_cast<const spRegionAttachment*>(attachment)
            ->computeWorldVertices(0, 0, *slot.bone, world.data());
        return 4;
    case spAttachmentType::Mesh: {
        const auto* mesh = static_cast<const spMeshAttachment*>(attachment);
        world.resize(size_t(mesh->vertexCount()) * 2);
        mesh->computeWorldVertices(0, 0, slot, world.data());
        return mesh->vertexCount();
    }
    case spAttachmentType::SkinnedMesh: {
        const auto* mesh = static_cast<const spSkinnedMeshAttachment*>(attachment);
        world.resize(size_t(mesh->vertexCount()) * 2);
        mesh->computeWorldVertices(0, 0, skeleton, slot, world.data());
        return mesh->vertexCount();
    }
    case spAttachmentType::BoundingBox:
        break;
    }
    return 0;
}
