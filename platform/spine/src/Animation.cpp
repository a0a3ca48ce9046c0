/*
 * Keyed timelines that pose a skeleton at an animation time. Each one finds the key at or before
 * the time by binary search and, unless that is the last key, interpolates toward the next key
 * through that gap's curve: linear, stepped or Bezier. It then writes bone, slot, IK or draw-order
 * state. Frames are stored flat, each key's time first and then its values, so value(frame, 0) is
 * a key's time. Most writes go through mixTo, so posing one animation at alpha 1 and then another
 * at a lower alpha crossfades them; flip, attachment and draw-order timelines ignore alpha and
 * switch at keys.
 */
#include "spine/Animation.h"

#include "MathUtil.h"
#include "spine/Skeleton.h"

#include <algorithm>
#include <cmath>

namespace {

// At alpha 1 or more the target is taken exactly; below that the value moves that fraction of the
// way, so 10 toward 20 at 0.25 gives 12.5.
void mixTo(float& value, float target, float alpha) {
    if (alpha >= 1)
        value = target;
    else
        value += (target - value) * alpha;
}

float lerp(float from, float to, float percent) {
    return from + (to - from) * percent;
}

// Cubic Bezier from 0 to 1 with inner control values c1 and c2, and its derivative.
float bezier(float c1, float c2, float t) {
    // With the endpoints fixed at 0 and 1, the same function gives x from the control x values and
    // y from the control y values.
    const float u = 1 - t;
    return 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t;
}

float bezierSlope(float c1, float c2, float t) {
    const float u = 1 - t;
    return 3 * u * u * c1 + 6 * u * t * (c2 - c1) + 3 * t * t * (1 - c2);
}

} // namespace

// There is one curve per gap between consecutive keys, so zero or one key gives none; every gap
// starts linear, and -1 marks a gap with no Bezier.
spCurves::spCurves(int frameCount)
    : _kinds(size_t(std::max(frameCount - 1, 0)), Kind::Linear),
      _bezierIndex(size_t(std::max(frameCount - 1, 0)), -1) {}

void spCurves::setLinear(int frame) {
    _kinds[size_t(frame)] = Kind::Linear;
}

void spCurves::setStepped(int frame) {
    _kinds[size_t(frame)] = Kind::Stepped;
}

void spCurves::setBezier(int frame, float cx1, float cy1, float cx2, float cy2) {
    Bezier curve;
    // Control x values within 0..1 keep the curve a function of time.
    curve.cx1 = std::clamp(cx1, 0.0f, 1.0f);
    curve.cy1 = cy1;
    curve.cx2 = std::clamp(cx2, 0.0f, 1.0f);
    curve.cy2 = cy2;
    // The kSamples + 1 evenly spaced x values let solve bracket a parameter without evaluating the
    // curve.
    for (int i = 0; i <= kSamples; ++i)
        curve.x[i] = bezier(curve.cx1, curve.cx2, float(i) / kSamples);
    _kinds[size_t(frame)] = Kind::Bezier;
    _bezierIndex[size_t(frame)] = int(_beziers.size());
    _beziers.push_back(curve);
}

// Stepped gives 0, so the value holds at the earlier key until the next key's time; Bezier turns
// the time fraction into the curve's y at the parameter whose x equals it.
float spCurves::percent(int frame, float linear) const {
    switch (_kinds[size_t(frame)]) {
    case Kind::Linear:
        return linear;
    case Kind::Stepped:
        return 0;
    case Kind::Bezier:
        break;
    }
    const Bezier& curve = _beziers[size_t(_bezierIndex[size_t(frame)])];
    return bezier(curve.cy1, curve.cy2, solve(curve, linear));
}

// The curve parameter whose x is the given one: the sample table brackets it, then Newton
// steps (bisection where a step would leave the bracket) refine it.
float spCurves::solve(const Bezier& curve, float x) const {
    // Written as !(x > 0) so that a NaN fraction also gives 0.
    if (!(x > 0))
        return 0;
    if (x >= 1)
        return 1;
    int k = 0;
    // k stops at kSamples - 1 so that k + 1 stays inside the sample table.
    while (k < kSamples - 1 && curve.x[k + 1] <= x)
        ++k;
    float lo = float(k) / kSamples;
    float hi = float(k + 1) / kSamples;
    const float span = curve.x[k + 1] - curve.x[k];
    float t = span > 0 ? lo + (x - curve.x[k]) / span / kSamples : lo;
    for (int i = 0; i < 8; ++i) {
        const float error = bezier(curve.cx1, curve.cx2, t) - x;
        if (std::fabs(error) < 1e-7f)
            break;
        if (error > 0)
            hi = t;
        else
            lo = t;
        const float slope = bezierSlope(curve.cx1, curve.cx2, t);
        // A near-zero slope sets next to lo, which the bracket test rejects, so that step becomes
        // a bisection.
        float next = slope > 1e-6f ? t - error / slope : lo;
        if (!(next > lo && next < hi))
            next = 0.5f * (lo + hi);
        t = next;
    }
    return t;
}

// Each key takes _entries floats with its time first, so this expects at least one key.
float spKeyedTimeline::duration() const {
    return frames[size_t(frameCount() - 1) * size_t(_entries)];
}

// mid rounds up so lo always moves: keys at 0, 1 and 2 with time 1.5 give 1. A time before the
// first key gives 0.
int spKeyedTimeline::frameAt(float time) const {
    int lo = 0;
    int hi = frameCount() - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (value(mid, 0) <= time)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

float spKeyedTimeline::progress(int frame, float time) const {
    const float start = value(frame, 0);
    const float end = value(frame + 1, 0);
    // Keys at 1 and 3 with time 1.5 give 0.25 before easing; two keys at the same time give 1, so
    // the later key's value is used.
    const float linear = end > start ? std::clamp((time - start) / (end - start), 0.0f, 1.0f) : 1;
    return curves.percent(frame, linear);
}

void spRotateTimeline::setFrame(int frame, float time, float angle) {
    frames[size_t(frame) * 2] = time;
    frames[size_t(frame) * 2 + 1] = angle;
}

void spRotateTimeline::apply(spSkeleton& skeleton, float time, float alpha) const {
    if (before(time))
        return;
    spBone& bone = skeleton.bones[size_t(boneIndex)];
    const int frame = frameAt(time);
    float angle = value(frame, 1);
    if (!last(frame)) {
        // Between keys the bone turns the short way round.
        angle += spine_math::wrapDegrees(value(frame + 1, 1) - angle) * progress(frame, time);
    }
    // Keyed angles are offsets from the setup rotation; a partial alpha also blends along the
    // wrapped difference, turning the short way.
    const float target = bone.data->rotation + angle;
    if (alpha >= 1)
        bone.rotation = target;
    else
        bone.rotation += spine_math::wrapDegrees(target - bone.rotation) * alpha;
}

void spTranslateTimeline::setFrame(int frame, float time, float x, float y) {
    frames[size_t(frame) * 3] = time;
    frames[size_t(frame) * 3 + 1] = x;
    frames[size_t(frame) * 3 + 2] = y;
}

// Returns false when before(time) holds; from the last key on, its values hold.
bool spTranslateTimeline::valuesAt(float time, float& x, float& y) const {
    if (before(time))
        return false;
    const int frame = frameAt(time);
    x = value(frame, 1);
    y = value(frame, 2);
    if (!last(frame)) {
        const float percent = progress(frame, time);
        x = lerp(x, value(frame + 1, 1), percent);
        y = lerp(y, value(frame + 1, 2), percent);
    }
    return true;
}

void spTranslateTimeline::apply(spSkeleton& skeleton, float time, float alpha) const {
    float x;
    float y;
    if (!valuesAt(time, x, y))
        return;
    spBone& bone = skeleton.bones[size_t(boneIndex)];
    // Translation keys are offsets added to the setup position.
    mixTo(bone.x, bone.data->x + x, alpha);
    mixTo(bone.y, bone.data->y + y, alpha);
}

void spScaleTimeline::apply(spSkeleton& skeleton, float time, float alpha) const {
    float x;
    float y;
    if (!valuesAt(time, x, y))
        return;
    spBone& bone = skeleton.bones[size_t(boneIndex)];
    // Scale keys multiply the setup scale: a setup of 2 and a key of 1.5 give a target of 3.
    mixTo(bone.scaleX, bone.data->scaleX * x, alpha);
    mixTo(bone.scaleY, bone.data->scaleY * y, alpha);
}

void spFlipTimeline::setFrame(int frame, float time, bool flip) {
    frames[size_t(frame) * 2] = time;
    frames[size_t(frame) * 2 + 1] = flip ? 1.0f : 0.0f;
}

void spFlipTimeline::apply(spSkeleton& skeleton, float time, float alpha) const {
    (void)alpha;
    if (before(time))
        return;
    spBone& bone = skeleton.bones[size_t(boneIndex)];
    // The flip is taken from the current key without interpolation; the y member picks which axis
    // is set.
    const bool flip = value(frameAt(time), 1) != 0;
    (y ? bone.flipY : bone.flipX) = flip;
}

void spColorTimeline::setFrame(int frame, float time, float r, float g, float b, float a) {
    float* key = &frames[size_t(frame) * 5];
    key[0] = time;
    key[1] = r;
    key[2] = g;
    key[3] = b;
    key[4] = a;
}

void spColorTimeline::apply(spSkeleton& skeleton, float time, float alpha) const {
    if (before(time))
        return;
    spSlot& slot = skeleton.slots[size_t(slotIndex)];
    const int frame = frameAt(time);
    float color[4];
    // Colours are absolute rather than offsets from the setup colour; the progress is computed
    // once for all four channels.
    const float percent = last(frame) ? 0 : progress(frame, time);
    for (int channel = 0; channel < 4; ++channel) {
        const float from = value(frame, channel + 1);
        color[channel] = last(frame) ? from : lerp(from, value(frame + 1, channel + 1), percent);
    }
    mixTo(slot.r, color[0], alpha);
    mixTo(slot.g, color[1], alpha);
    mixTo(slot.b, color[2], alpha);
    mixTo(slot.a, color[3], alpha);
}

void spAttachmentTimeline::setFrame(int frame, float time, std::string attachmentName) {
    frames[size_t(frame)] = time;
    attachmentNames[size_t(frame)] = std::move(attachmentName);
}

void spAttachmentTimeline::apply(spSkeleton& skeleton, float time, float alpha) const {
    (void)alpha;
    if (before(time))
        return;
    const std::string& name = attachmentNames[size_t(frameAt(time))];
    // An empty name clears the attachment, and any other name is looked up for this slot; because
    // alpha is ignored, the switch happens at the key even during a mix.
    skeleton.slots[size_t(slotIndex)].setAttachment(
        name.empty() ? nullptr : spSkeleton_getAttachmentForSlotIndex(&skeleton, slotIndex, name));
}

void spIkConstraintTimeline::setFrame(int frame, float time, float mix, int bendDirection) {
    frames[size_t(frame) * 3] = time;
    frames[size_t(frame) * 3 + 1] = mix;
    frames[size_t(frame) * 3 + 2] = float(bendDirection);
}

void spIkConstraintTimeline::apply(spSkeleton& skeleton, float time, float alpha) const {
    if (before(time))
        return;
    spIkConstraint& constraint = skeleton.ikConstraints[size_t(ikConstraintIndex)];
    const int frame = frameAt(time);
    float mix = value(frame, 1);
    if (!last(frame))
        mix = lerp(mix, value(frame + 1, 1), progress(frame, time));
    mixTo(constraint.mix, mix, alpha);
    // Bend direction is not interpolated: the current key's value gives -1 when negative,
    // otherwise 1.
    constraint.bendDirection = value(frame, 2) < 0 ? -1 : 1;
}

void spFFDTimeline::apply(spSkeleton& skeleton, float time, float alpha) const {
    if (before(time))
        return;
    spSlot& slot = skeleton.slots[size_t(slotIndex)];
    // Offsets apply only while the slot shows the mesh this timeline was keyed for.
    if (slot.attachment != attachment)
        return;
    std::vector<float>& vertices = slot.attachmentVertices;
    // Offsets start from the setup shape when the mesh was not deformed.
    if (vertices.size() != size_t(offsetCount))
        vertices.assign(size_t(offsetCount), 0.0f);
    const int frame = frameAt(time);
    const float* from = frameOffsets(frame);
    if (last(frame)) {
        for (int i = 0; i < offsetCount; ++i)
            mixTo(vertices[size_t(i)], from[i], alpha);
        return;
    }
    // Keys' offsets lie back to back, so the next key's offsets start offsetCount floats later.
    const float* to = from + offsetCount;
    const float percent = progress(frame, time);
    for (int i = 0; i < offsetCount; ++i)
        mixTo(vertices[size_t(i)], lerp(from[i], to[i], percent), alpha);
}

void spDrawOrderTimeline::setFrame(int frame, float time, std::vector<int> drawOrder) {
    frames[size_t(frame)] = time;
    drawOrders[size_t(frame)] = std::move(drawOrder);
}

void spDrawOrderTimeline::apply(spSkeleton& skeleton, float time, float alpha) const {
    (void)alpha;
    if (before(time))
        return;
    const std::vector<int>& order = drawOrders[size_t(frameAt(time))];
    // An empty order restores setup order; otherwise order[i] is the slot drawn at position i, so
    // each stored order must cover the whole draw order.
    for (size_t i = 0; i < skeleton.drawOrder.size(); ++i)
        skeleton.drawOrder[i] = &skeleton.slots[order.empty() ? i : size_t(order[i])];
}

void spAnimation::apply(spSkeleton& skeleton, float time, float alpha) const {
    // Timelines write in stored order, so where two key the same property at alpha 1, the later
    // one wins.
    for (const std::unique_ptr<spTimeline>& timeline : timelines)
        timeline->apply(skeleton, time, alpha);
}
