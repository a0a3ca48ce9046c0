#pragma once

// Animations: timelines of keyed values, applied to a skeleton at a time with a mix weight.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct spAttachment;
struct spEventData;
struct spSkeleton;

// A fired event: its data and the values of its key.
struct spEvent {
    const spEventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// How a key moves on to the next one.
class spCurves {
public:
    enum class Kind : uint8_t { Linear, Stepped, Bezier };

    explicit spCurves(int frameCount = 0);
    void setLinear(int frame);
    void setStepped(int frame);
    // Control points of a cubic Bezier from (0, 0) to (1, 1); x values are kept within 0..1.
    void setBezier(int frame, float cx1, float cy1, float cx2, float cy2);
    // The eased progress for a linear progress between frame and frame + 1.
    float percent(int frame, float linear) const;
    Kind kind(int frame) const { return _kinds[size_t(frame)]; }

private:
    static constexpr int kSamples = 16;
    struct Bezier {
        float cx1, cy1, cx2, cy2;
        float x[kSamples + 1];
    };
    float solve(const Bezier& curve, float x) const;

    std::vector<Kind> _kinds;
    std::vector<int> _bezierIndex;
    std::vector<Bezier> _beziers;
};

class spTimeline {
public:
    virtual ~spTimeline() = default;
    // Poses the skeleton at time, weighted by alpha (1 sets the keyed values).
    virtual void apply(spSkeleton& skeleton, float time, float alpha) const = 0;
    virtual float duration() const = 0;
};

// Keys of fixed width: entries floats per key, the time first.
class spKeyedTimeline : public spTimeline {
public:
    spKeyedTimeline(int frameCount, int entries)
        : curves(frameCount), frames(size_t(frameCount) * size_t(entries)), _entries(entries) {}

    int frameCount() const { return int(frames.size() / size_t(_entries)); }
    float duration() const override;

    spCurves curves;
    std::vector<float> frames;

protected:
    // The last key at or before time (0 for times before the first key or NaN).
    int frameAt(float time) const;
    // With time between frame and frame + 1: the eased progress.
    float progress(int frame, float time) const;
    float value(int frame, int entry) const {
        return frames[size_t(frame) * size_t(_entries) + size_t(entry)];
    }
    // True when time is before the first key or not a number: nothing is applied then.
    bool before(float time) const { return !(time >= frames[0]); }
    bool last(int frame) const { return frame == frameCount() - 1; }

private:
    int _entries;
};

class spRotateTimeline : public spKeyedTimeline {
public:
    explicit spRotateTimeline(int frameCount) : spKeyedTimeline(frameCount, 2) {}
    void setFrame(int frame, float time, float angle);
    void apply(spSkeleton& skeleton, float time, float alpha) const override;

    int boneIndex = 0;
};

// Translate keys offset the setup position; scale keys multiply the setup scale.
class spTranslateTimeline : public spKeyedTimeline {
public:
    explicit spTranslateTimeline(int frameCount) : spKeyedTimeline(frameCount, 3) {}
    void setFrame(int frame, float time, float x, float y);
    void apply(spSkeleton& skeleton, float time, float alpha) const override;

    int boneIndex = 0;

protected:
    // The keyed (x, y) at time; false before the first key.
    bool valuesAt(float time, float& x, float& y) const;
};

class spScaleTimeline : public spTranslateTimeline {
public:
    using spTranslateTimeline::spTranslateTimeline;
    void apply(spSkeleton& skeleton, float time, float alpha) const override;
};

class spFlipTimeline : public spKeyedTimeline {
public:
    spFlipTimeline(int frameCount, bool y) : spKeyedTimeline(frameCount, 2), y(y) {}
    void setFrame(int frame, float time, bool flip);
    void apply(spSkeleton& skeleton, float time, float alpha) const override;

    int boneIndex = 0;
    const bool y;
};

class spColorTimeline : public spKeyedTimeline {
public:
    explicit spColorTimeline(int frameCount) : spKeyedTimeline(frameCount, 5) {}
    void setFrame(int frame, float time, float r, float g, float b, float a);
    void apply(spSkeleton& skeleton, float time, float alpha) const override;

    int slotIndex = 0;
};

class spAttachmentTimeline : public spKeyedTimeline {
public:
    explicit spAttachmentTimeline(int frameCount)
        : spKeyedTimeline(frameCount, 1), attachmentNames(size_t(frameCount)) {}
    void setFrame(int frame, float time, std::string attachmentName);
    void apply(spSkeleton& skeleton, float time, float alpha) const override;

    int slotIndex = 0;
    // Empty for no attachment.
    std::vector<std::string> attachmentNames;
};

class spIkConstraintTimeline : public spKeyedTimeline {
public:
    explicit spIkConstraintTimeline(int frameCount) : spKeyedTimeline(frameCount, 3) {}
    void setFrame(int frame, float time, float mix, int bendDirection);
    void apply(spSkeleton& skeleton, float time, float alpha) const override;

    int ikConstraintIndex = 0;
};

// Deformation offsets of one mesh's vertices (one (x, y) pair per vertex or influence).
class spFFDTimeline : public spKeyedTimeline {
public:
    spFFDTimeline(int frameCount, int offsetCount)
        : spKeyedTimeline(frameCount, 1), offsetCount(offsetCount),
          offsets(size_t(frameCount) * size_t(offsetCount)) {}
    void setFrame(int frame, float time) { frames[size_t(frame)] = time; }
    // Through data(): a mesh without vertices has no offsets at all.
    float* frameOffsets(int frame) { return offsets.data() + size_t(frame) * size_t(offsetCount); }
    const float* frameOffsets(int frame) const {
        return offsets.data() + size_t(frame) * size_t(offsetCount);
    }
    void apply(spSkeleton& skeleton, float time, float alpha) const override;

    int slotIndex = 0;
    const spAttachment* attachment = nullptr;
    const int offsetCount;
    std::vector<float> offsets;
};

class spDrawOrderTimeline : public spKeyedTimeline {
public:
    explicit spDrawOrderTimeline(int frameCount)
        : spKeyedTimeline(frameCount, 1), drawOrders(size_t(frameCount)) {}
    // An empty order is the setup order; otherwise slot indices in drawing order.
    void setFrame(int frame, float time, std::vector<int> drawOrder);
    void apply(spSkeleton& skeleton, float time, float alpha) const override;

    std::vector<std::vector<int>> drawOrders;
};

// Keyed events, fired by the animation state as track time passes them.
class spEventTimeline {
public:
    explicit spEventTimeline(int frameCount) : events(size_t(frameCount)) {}
    float duration() const { return events.empty() ? 0 : events.back().time; }
    // Calls fire(event) for each key with from < time <= to, in key order.
    template <class Fire> void fire(float from, float to, Fire&& fire) const {
        for (const spEvent& event : events) {
            if (event.time > to)
                break;
            if (event.time > from)
                fire(event);
        }
    }

    // In time order; each event's time is its key's.
    std::vector<spEvent> events;
};

struct spAnimation {
    // Poses the skeleton at time (already within 0..duration), weighted by alpha.
    void apply(spSkeleton& skeleton, float time, float alpha) const;

    std::string name;
    // The time of the last key.
    float duration = 0;
    std::vector<std::unique_ptr<spTimeline>> timelines;
    std::unique_ptr<spEventTimeline> eventTimeline;
};
