/*
 * Parses skeleton JSON with rapidjson into spSkeletonData and resolves attachments against an
 * atlas. JsonReader reads the sections in dependency order (bones, IK constraints, slots, skins,
 * events, animations), so each section can look up names defined by earlier ones. Format problems
 * go through fail, which throws LoadError prefixed with _where, the context set as each section,
 * entry or timeline is entered; the public entry point catches it and returns null with the
 * message. Attachments whose atlas region or page image is missing are logged and left out instead
 * of failing the load. Entry counts and the total of stored key values are bounded.
 */
#include "spine/SkeletonJson.h"

#include "CCConsole.h"
#include "CCFileUtils.h"
#include "spine/Atlas.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

using rapidjson::Value;

// Carries the message that spSkeletonJson_readSkeletonData copies to its error output.
class LoadError {
public:
    explicit LoadError(std::string message) : message(std::move(message)) {}
    std::string message;
};

// One reader per parse: it builds _data step by step and holds references to the atlas and the
// source name, which must outlive it.
class JsonReader {
public:
    JsonReader(const spAtlas& atlas, float scale, const std::string& sourceName)
        : _atlas(atlas), _scale(scale), _sourceName(sourceName) {}

    std::unique_ptr<spSkeletonData> read(const char* json, size_t length);

private:
    // Prefixes the current context, giving messages such as "bone 'arm': 'x' is not a number";
    // with no context the problem stands alone.
    [[noreturn]] void fail(const std::string& problem) const {
        throw LoadError(_where.empty() ? problem : _where + ": " + problem);
    }

    // Typed look-ups: a missing member (or null, for strings) gives the fallback; a member of
    // another type fails.
    const Value* member(const Value& object, const char* key) const;
    const Value& object(const Value& value, const char* what) const;
    const Value& array(const Value& value, const char* what) const;
    float toFloat(const Value& value, const char* what) const;
    int toInt(const Value& value, const char* what) const;
    float number(const Value& object, const char* key, float fallback) const;
    int integer(const Value& object, const char* key, int fallback) const;
    bool boolean(const Value& object, const char* key, bool fallback) const;
    std::string string(const Value& object, const char* key, const std::string& fallback) const;
    std::string requiredString(const Value& object, const char* key) const;
    std::vector<float> floats(const Value& object, const char* key, float scale) const;
    void color(const Value& object, const char* key, float& r, float& g, float& b, float& a) const;

    const spBoneData* bone(const std::string& name) const;
    int slotIndex(const std::string& name) const;

    // Calls read(entry) for each entry, an object, of the optional array root[section], which
    // may hold at most `most` entries.
    template <class Read>
    void eachEntry(const Value& root, const char* section, size_t most, Read&& read);
    // Calls read(name, value) for each member of an object.
    template <class Read> void eachMember(const Value& value, const char* what, Read&& read);
    // Fails when the object holds more than `most` members.
    void atMost(const Value& value, const char* what, size_t most) const;
    // Counts values that keys store whole (draw orders, mesh deformations) against their bound.
    void keepValues(size_t count);
    // The number of keys of a timeline: an array of objects.
    int keyCount(const Value& keys) const;
    // Fills each frame of the timeline from its key (read(timeline, frame, key)), with the
    // key's curve, and adds it to the animation.
    template <class Timeline, class Read>
    void addTimeline(spAnimation& animation, const Value& keys, std::unique_ptr<Timeline> timeline,
                     Read&& read);

    void readBones(const Value& root);
    void readIk(const Value& root);
    void readSlots(const Value& root);
    void readSkins(const Value& root);
    std::unique_ptr<spAttachment> readAttachment(const Value& map, const std::string& name);
    void readMeshBase(const Value& map, spMeshBase& mesh, int vertexCount);
    void readSkinnedVertices(const Value& map, spSkinnedMeshAttachment& mesh);
    bool resolveRegion(const std::string& attachmentName, const std::string& path,
                       const spAtlasRegion*& region);
    void readEvents(const Value& root);
    void readAnimations(const Value& root);
    void readAnimation(const Value& map, spAnimation& animation);
    void readCurve(const Value& key, spCurves& curves, int frame, int frameCount) const;
    void readBoneTimelines(const Value& bones, spAnimation& animation);
    void readSlotTimelines(const Value& slots, spAnimation& animation);
    void readIkTimelines(const Value& ik, spAnimation& animation);
    void readFfdTimelines(const Value& ffd, spAnimation& animation);
    void readDrawOrderTimeline(const Value& keys, spAnimation& animation);
    void readEventTimeline(const Value& keys, spAnimation& animation);

    const spAtlas& _atlas;
    const float _scale;
    // A reference, so the caller's string must outlive the reader; it appears only in log lines.
    const std::string& _sourceName;
    // Context prefix for error messages, overwritten as the reader descends into sections, entries
    // and timelines.
    std::string _where;
    // Pages whose missing image has already been logged, so each is reported once per parse.
    std::set<const spAtlasPage*> _pagesReported;
    // Running total that keepValues checks against kSpineMaxKeyedValues.
    size_t _keyedValues = 0;
    // Filled section by section and moved out at the end of read; name lookups during parsing
    // search it.
    std::unique_ptr<spSkeletonData> _data;
};

// Callers pass objects; null stands for an absent key.
const Value* JsonReader::member(const Value& object, const char* key) const {
    const auto found = object.FindMember(key);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

const Value& JsonReader::object(const Value& value, const char* what) const {
    if (!value.IsObject())
        fail(std::string(what) + " is not an object");
    return value;
}

const Value& JsonReader::array(const Value& value, const char* what) const {
    if (!value.IsArray())
        fail(std::string(what) + " is not an array");
    return value;
}

// A double beyond float range turns into infinity and is rejected: 1e39 fails as out of range.
float JsonReader::toFloat(const Value& value, const char* what) const {
    if (!value.IsNumber())
        fail(std::string("'") + what + "' is not a number");
    const float number = float(value.GetDouble());
    if (!std::isfinite(number))
        fail(std::string("'") + what + "' is out of range");
    return number;
}

// The range test comes first so the int conversion is defined: 2.5 fails as not whole and 3e9
// fails as out of range.
int JsonReader::toInt(const Value& value, const char* what) const {
    if (!value.IsNumber())
        fail(std::string("'") + what + "' is not a number");
    const double number = value.GetDouble();
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) ||
        number != std::floor(number))
        fail(std::string("'") + what + "' is not an integer");
    return int(number);
}

float JsonReader::number(const Value& object, const char* key, float fallback) const {
    const Value* value = member(object, key);
    return value == nullptr ? fallback : toFloat(*value, key);
}

int JsonReader::integer(const Value& object, const char* key, int fallback) const {
    const Value* value = member(object, key);
    return value == nullptr ? fallback : toInt(*value, key);
}

bool JsonReader::boolean(const Value& object, const char* key, bool fallback) const {
    const Value* value = member(object, key);
    if (value == nullptr)
        return fallback;
    if (!value->IsBool())
        fail(std::string("'") + key + "' is not a boolean");
    return value->GetBool();
}

// Unlike requiredString, a JSON null counts as absent and gives the fallback.
std::string JsonReader::string(const Value& object, const char* key,
                               const std::string& fallback) const {
    const Value* value = member(object, key);
    if (value == nullptr || value->IsNull())
        return fallback;
    if (!value->IsString())
        fail(std::string("'") + key + "' is not a string");
    return std::string(value->GetString(), value->GetStringLength());
}

std::string JsonReader::requiredString(const Value& object, const char* key) const {
    const Value* value = member(object, key);
    if (value == nullptr || !value->IsString())
        fail(std::string("'") + key + "' is missing or not a string");
    return std::string(value->GetString(), value->GetStringLength());
}

std::vector<float> JsonReader::floats(const Value& object, const char* key, float scale) const {
    std::vector<float> values;
    const Value* list = member(object, key);
    if (list == nullptr)
        return values;
    // Called only for its type check, which fails the load on a non-array.
    array(*list, key);
    values.reserve(list->Size());
    for (const Value& item : list->GetArray())
        values.push_back(toFloat(item, key) * scale);
    return values;
}

// Leaves the outputs untouched when the key is absent, so callers preset their defaults;
// "ff800040" gives r 1, g 128/255, b 0, a 64/255.
void JsonReader::color(const Value& object, const char* key, float& r, float& g, float& b,
                       float& a) const {
    const Value* value = member(object, key);
    if (value == nullptr)
        return;
    if (!value->IsString())
        fail(std::string("'") + key + "' is not a colour");
    const std::string text(value->GetString(), value->GetStringLength());
    // Validation first guarantees stoi only ever sees two hex digits.
    if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        fail(std::string("'") + key + "' is not a colour of eight hex digits");
    float* channels[4] = {&r, &g, &b, &a};
    for (int i = 0; i < 4; ++i)
        *channels[i] = float(std::stoi(text.substr(size_t(i) * 2, 2), nullptr, 16)) / 255.0f;
}

// Unlike findBone, an unknown name fails the load instead of returning null.
const spBoneData* JsonReader::bone(const std::string& name) const {
    const spBoneData* found = _data->findBone(name);
    if (found == nullptr)
        fail("unknown bone '" + name + "'");
    return found;
}

// Gives the slot's index, which is its position in the slot list; an unknown name fails the load.
int JsonReader::slotIndex(const std::string& name) const {
    const spSlotData* found = _data->findSlot(name);
    if (found == nullptr)
        fail("unknown slot '" + name + "'");
    return found->index;
}

std::unique_ptr<spSkeletonData> JsonReader::read(const char* json, size_t length) {
    rapidjson::Document document;
    // The iterative flag parses without recursion, so deep nesting does not grow the call stack;
    // the stop flag ends parsing after the first complete value, so trailing bytes are ignored.
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag>(json,
                                                                                       length);
    if (document.HasParseError()) {
        fail(std::string("invalid JSON at offset ") + std::to_string(document.GetErrorOffset()) +
             ": " + rapidjson::GetParseError_En(document.GetParseError()));
    }
    // The root must be an object before any member lookup.
    object(document, "the skeleton");
    _data = std::make_unique<spSkeletonData>();
    if (const Value* skeleton = member(document, "skeleton")) {
        _where = "skeleton";
        object(*skeleton, "'skeleton'");
        // Only sizes and positions take the scale, here and throughout.
        _data->width = number(*skeleton, "width", 0) * _scale;
        _data->height = number(*skeleton, "height", 0) * _scale;
    }
    // Order matters: IK needs bones, slots need bones, skins need slots, and animations need
    // bones, slots, IK constraints, skins and events.
    readBones(document);
    readIk(document);
    readSlots(document);
    readSkins(document);
    readEvents(document);
    readAnimations(document);
    return std::move(_data);
}

template <class Read>
void JsonReader::eachEntry(const Value& root, const char* section, size_t most, Read&& read) {
    const Value* list = member(root, section);
    if (list == nullptr)
        return;
    _where = section;
    if (array(*list, section).Size() > most)
        fail("more than " + std::to_string(most) + " entries");
    for (const Value& entry : list->GetArray()) {
        _where = section;
        read(object(entry, "an entry"));
    }
}

template <class Read>
void JsonReader::eachMember(const Value& value, const char* what, Read&& read) {
    // Names are copied with their length, so a name keeps any embedded NUL characters.
    for (const auto& entry : object(value, what).GetObject())
        read(std::string(entry.name.GetString(), entry.name.GetStringLength()), entry.value);
}

void JsonReader::atMost(const Value& value, const char* what, size_t most) const {
    // Called before eachMember, so an oversized object fails before any of its members is read.
    if (object(value, what).MemberCount() > most)
        fail("more than " + std::to_string(most) + " entries");
}

// The subtraction form cannot overflow, since _keyedValues never exceeds the bound: with a bound
// of 1000 and 900 kept, a count of 200 exceeds the 100 left and fails.
void JsonReader::keepValues(size_t count) {
    if (count > kSpineMaxKeyedValues - _keyedValues)
        fail("keys hold more than " + std::to_string(kSpineMaxKeyedValues) + " values");
    _keyedValues += count;
}

int JsonReader::keyCount(const Value& keys) const {
    // Each key is checked to be an object here, so later reads index the keys directly.
    for (const Value& key : array(keys, "a timeline").GetArray())
        object(key, "a key");
    return int(keys.Size());
}

template <class Timeline, class Read>
void JsonReader::addTimeline(spAnimation& animation, const Value& keys,
                             std::unique_ptr<Timeline> timeline, Read&& read) {
    // The frame count is the key count handed to the timeline's constructor, so frame n reads key
    // n.
    const int count = timeline->frameCount();
    for (int frame = 0; frame < count; ++frame) {
        const Value& key = keys[rapidjson::SizeType(frame)];
        read(*timeline, frame, key);
        // Curves are read after the frame's values, so a bad curve is reported with the key's
        // context.
        readCurve(key, timeline->curves, frame, count);
    }
    animation.timelines.push_back(std::move(timeline));
}

void JsonReader::readBones(const Value& root) {
    eachEntry(root, "bones", kSpineMaxBones, [&](const Value& map) {
        auto data = std::make_unique<spBoneData>();
        data->name = requiredString(map, "name");
        _where = "bone '" + data->name + "'";
        // A bone's index is its position in the list, which later timelines rely on.
        data->index = int(_data->bones.size());
        const std::string parent = string(map, "parent", "");
        if (!parent.empty()) {
            // Only bones already read are found, so parents always precede children and no cycle
            // can form.
            data->parent = _data->findBone(parent);
            if (data->parent == nullptr)
                fail("parent '" + parent + "' is not defined before it");
        }
        data->length = number(map, "length", 0) * _scale;
        data->x = number(map, "x", 0) * _scale;
        data->y = number(map, "y", 0) * _scale;
        // Rotation and scale are not lengths, so they skip _scale.
        data->rotation = number(map, "rotation", 0);
        data->scaleX = number(map, "scaleX", 1);
        data->scaleY = number(map, "scaleY", 1);
        data->flipX = boolean(map, "flipX", false);
        data->flipY = boolean(map, "flipY", false);
        data->inheritScale = boolean(map, "inheritScale", true);
        data->inheritRotation = boolean(map, "inheritRotation", true);
        _data->bones.add(std::move(data));
    });
}

void JsonReader::readIk(const Value& root) {
    eachEntry(root, "ik", kSpineMaxIkConstraints, [&](const Value& map) {
        auto data = std::make_unique<spIkConstraintData>();
        data->name = requiredString(map, "name");
        _where = "IK constraint '" + data->name + "'";
        const Value* bones = member(map, "bones");
        if (bones == nullptr)
            fail("'bones' is missing");
        // Each name is resolved right away; an unknown bone fails the load.
        for (const Value& name : array(*bones, "'bones'").GetArray()) {
            if (!name.IsString())
                fail("'bones' holds a value that is not a bone name");
            data->bones.push_back(bone(name.GetString()));
        }
        if (data->bones.empty() || data->bones.size() > 2)
            fail("an IK constraint takes one or two bones");
        // A two-bone chain needs the second bone to be a direct child of the first.
        if (data->bones.size() == 2 && data->bones[1]->parent != data->bones[0])
            fail("the second bone is not a child of the first");
        data->target = bone(requiredString(map, "target"));
        // bendPositive true maps to 1, false to -1.
        data->bendDirection = boolean(map, "bendPositive", true) ? 1 : -1;
        data->mix = number(map, "mix", 1);
        _data->ikConstraints.add(std::move(data));
    });
}

void JsonReader::readSlots(const Value& root) {
    eachEntry(root, "slots", kSpineMaxSlots, [&](const Value& map) {
        auto data = std::make_unique<spSlotData>();
        data->name = requiredString(map, "name");
        _where = "slot '" + data->name + "'";
        data->index = int(_data->slots.size());
        data->boneData = bone(requiredString(map, "bone"));
        color(map, "color", data->r, data->g, data->b, data->a);
        data->attachmentName = string(map, "attachment", "");
        // Both the boolean "additive" and "blend": "additive" set additive blending; the default
        // blend "normal" does not undo the boolean.
        if (boolean(map, "additive", false))
            data->blendMode = spBlendMode::Additive;
        const std::string blend = string(map, "blend", "normal");
        if (blend == "additive")
            data->blendMode = spBlendMode::Additive;
        else if (blend != "normal")
            fail("unknown blend mode '" + blend + "'");
        _data->slots.add(std::move(data));
    });
}

void JsonReader::readSkins(const Value& root) {
    const Value* skins = member(root, "skins");
    if (skins == nullptr)
        return;
    _where = "skins";
    // The member count is checked before any skin is read.
    atMost(*skins, "'skins'", kSpineMaxNamedItems);
    // Three levels: skin name, then slot name, then attachment name mapping to its description.
    eachMember(*skins, "'skins'", [&](const std::string& skinName, const Value& slots) {
        auto skin = std::make_unique<spSkin>(skinName);
        eachMember(slots, "a skin", [&](const std::string& slotName, const Value& entries) {
            _where = "skin '" + skinName + "'";
            const int slot = slotIndex(slotName);
            eachMember(entries, "a skin's slot", [&](const std::string& name, const Value& map) {
                _where = "skin '" + skinName + "', attachment '" + name + "'";
                std::unique_ptr<spAttachment> attachment =
                    readAttachment(object(map, "an attachment"), name);
                // An attachment left out (null) is skipped rather than stored.
                if (attachment != nullptr)
                    skin->addAttachment(slot, name, std::move(attachment));
            });
        });
        if (skinName == "default")
            _data->defaultSkin = skin.get();
        _data->skins.add(std::move(skin));
    });
}

// False when the attachment is left out: its region is missing or its page has no texture.
bool JsonReader::resolveRegion(const std::string& attachmentName, const std::string& path,
                               const spAtlasRegion*& region) {
    // Regions are found by path, which may differ from the attachment's name.
    region = _atlas.findRegion(path);
    if (region == nullptr) {
        cocos2d::log("Spine: %s: attachment '%s' left out: region '%s' is not in the atlas",
                     _sourceName.c_str(), attachmentName.c_str(), path.c_str());
        return false;
    }
    if (region->page->rendererObject == nullptr) {
        // insert reports a new element only the first time, so each page is logged once.
        if (_pagesReported.insert(region->page).second) {
            cocos2d::log("Spine: %s: attachments on page '%s' left out: its image cannot be loaded",
                         _sourceName.c_str(), region->page->imagePath.c_str());
        }
        return false;
    }
    return true;
}

std::unique_ptr<spAttachment> JsonReader::readAttachment(const Value& map,
                                                         const std::string& name) {
    const std::string type = string(map, "type", "region");
    // Path falls back to "name", then to the key: key "head" with name "head2" and no path gives
    // "head2".
    const std::string path = string(map, "path", string(map, "name", name));
    const spAtlasRegion* region = nullptr;
    if (type == "region") {
        auto quad = std::make_unique<spRegionAttachment>(name);
        quad->path = path;
        quad->x = number(map, "x", 0) * _scale;
        quad->y = number(map, "y", 0) * _scale;
        quad->scaleX = number(map, "scaleX", 1);
        quad->scaleY = number(map, "scaleY", 1);
        quad->rotation = number(map, "rotation", 0);
        // Width and height default to 32 before scaling.
        quad->width = number(map, "width", 32) * _scale;
        quad->height = number(map, "height", 32) * _scale;
        color(map, "color", quad->r, quad->g, quad->b, quad->a);
        // The region is resolved after all fields are read, so format errors still fail the load
        // even when the region is missing.
        if (!resolveRegion(name, path, region))
            return nullptr;
        quad->setRegion(*region);
        return quad;
    }
    if (type == "mesh") {
        auto mesh = std::make_unique<spMeshAttachment>(name);
        mesh->path = path;
        mesh->vertices = floats(map, "vertices", _scale);
        mesh->regionUVs = floats(map, "uvs", 1);
        // Vertices and uvs both hold x, y pairs, so their lengths must match.
        if (mesh->vertices.size() != mesh->regionUVs.size())
            fail("'uvs' and 'vertices' differ in length");
        // The vertex count is the number of uv pairs.
        readMeshBase(map, *mesh, int(mesh->regionUVs.size() / 2));
        if (!resolveRegion(name, path, region))
            return nullptr;
        mesh->setRegion(*region);
        return mesh;
    }
    if (type == "skinnedmesh") {
        auto mesh = std::make_unique<spSkinnedMeshAttachment>(name);
        mesh->path = path;
        mesh->regionUVs = floats(map, "uvs", 1);
        // Reads the weights after the uvs, because the uvs fix how many vertices to expect.
        readSkinnedVertices(map, *mesh);
        readMeshBase(map, *mesh, int(mesh->regionUVs.size() / 2));
        if (!resolveRegion(name, path, region))
            return nullptr;
        mesh->setRegion(*region);
        return mesh;
    }
    // Bounding boxes are not drawn, so they need no atlas region.
    if (type == "boundingbox") {
        auto box = std::make_unique<spBoundingBoxAttachment>(name);
        box->vertices = floats(map, "vertices", _scale);
        if (box->vertices.size() % 2 != 0)
            fail("'vertices' holds an odd count of coordinates");
        return box;
    }
    fail("unknown attachment type '" + type + "'");
}

void JsonReader::readMeshBase(const Value& map, spMeshBase& mesh, int vertexCount) {
    if (mesh.regionUVs.size() % 2 != 0)
        fail("'uvs' holds an odd count of coordinates");
    // 65536 vertices is the most that 16-bit indices can address: the largest index is 65535.
    if (vertexCount > 65536)
        fail("a mesh has more than 65536 vertices");
    const Value* triangles = member(map, "triangles");
    if (triangles != nullptr) {
        for (const Value& index : array(*triangles, "'triangles'").GetArray()) {
            const int vertex = toInt(index, "triangles");
            if (vertex < 0 || vertex >= vertexCount)
                fail("triangle index " + std::to_string(vertex) + " is beyond the " +
                     std::to_string(vertexCount) + " vertices");
            mesh.triangles.push_back(static_cast<unsigned short>(vertex));
        }
    }
    if (mesh.triangles.size() % 3 != 0)
        fail("'triangles' is not a list of whole triangles");
    const int hull = integer(map, "hull", 0);
    if (hull < 0)
        fail("'hull' is negative");
    // hullLength counts coordinates, not vertices, and is capped by the vertex count: hull 10 with
    // 8 vertices gives 16.
    mesh.hullLength = std::min(hull, vertexCount) * 2;
    color(map, "color", mesh.r, mesh.g, mesh.b, mesh.a);
}

// Per vertex: the influence count, then for each influence the bone index, x, y and weight.
void JsonReader::readSkinnedVertices(const Value& map, spSkinnedMeshAttachment& mesh) {
    const std::vector<float> values = floats(map, "vertices", 1);
    const size_t vertexCount = mesh.regionUVs.size() / 2;
    const int boneCount = int(_data->bones.size());
    size_t i = 0;
    for (size_t vertex = 0; vertex < vertexCount; ++vertex) {
        if (i >= values.size())
            fail("the weight list ends before vertex " + std::to_string(vertex));
        const float count = values[i++];
        // The count must be a whole number of at least 1 with four values left per influence, so
        // the inner loop never reads past the list.
        if (count < 1 || count != std::floor(count) || count * 4 > float(values.size() - i))
            fail("vertex " + std::to_string(vertex) + " has a bad influence count");
        mesh.bones.push_back(int(count));
        for (int influence = 0; influence < int(count); ++influence) {
            const float index = values[i];
            if (index < 0 || index >= float(boneCount) || index != std::floor(index))
                fail("vertex " + std::to_string(vertex) + " names a bad bone index");
            mesh.bones.push_back(int(index));
            // Positions take the scale; the weight stays as given.
            mesh.weights.push_back(values[i + 1] * _scale);
            mesh.weights.push_back(values[i + 2] * _scale);
            mesh.weights.push_back(values[i + 3]);
            i += 4;
        }
    }
    // Values left over after the last vertex fail the load, as do values running short.
    if (i != values.size())
        fail("the weight list does not match the " + std::to_string(vertexCount) + " uvs");
}

void JsonReader::readEvents(const Value& root) {
    const Value* events = member(root, "events");
    if (events == nullptr)
        return;
    _where = "events";
    atMost(*events, "'events'", kSpineMaxNamedItems);
    eachMember(*events, "'events'", [&](const std::string& name, const Value& map) {
        auto data = std::make_unique<spEventData>();
        data->name = name;
        _where = "event '" + name + "'";
        object(map, "an event");
        // These become the defaults that each event key can override.
        data->intValue = integer(map, "int", 0);
        data->floatValue = number(map, "float", 0);
        data->stringValue = string(map, "string", "");
        _data->events.add(std::move(data));
    });
}

void JsonReader::readAnimations(const Value& root) {
    const Value* animations = member(root, "animations");
    if (animations == nullptr)
        return;
    _where = "animations";
    atMost(*animations, "'animations'", kSpineMaxNamedItems);
    eachMember(*animations, "'animations'", [&](const std::string& name, const Value& map) {
        auto animation = std::make_unique<spAnimation>();
        animation->name = name;
        _where = "animation '" + name + "'";
        readAnimation(object(map, "an animation"), *animation);
        _data->animations.add(std::move(animation));
    });
}

void JsonReader::readAnimation(const Value& map, spAnimation& animation) {
    using Section = void (JsonReader::*)(const Value&, spAnimation&);
    const std::pair<const char*, Section> sections[] = {
        {"bones", &JsonReader::readBoneTimelines},
        {"slots", &JsonReader::readSlotTimelines},
        {"ik", &JsonReader::readIkTimelines},
        {"ffd", &JsonReader::readFfdTimelines},
        {"drawOrder", &JsonReader::readDrawOrderTimeline},
        {"events", &JsonReader::readEventTimeline},
    };
    const std::string where = _where;
    for (const auto& [key, read] : sections) {
        if (const Value* section = member(map, key)) {
            // Each section reader overwrites _where, so it is restored to the animation's context
            // before the next section.
            _where = where;
            (this->*read)(*section, animation);
        }
    }

    // The duration is the latest of all timelines, the event timeline included: rotate keys ending
    // at 1.5 and an event at 2 give 2.
    float duration = 0;
    for (const std::unique_ptr<spTimeline>& timeline : animation.timelines)
        duration = std::max(duration, timeline->duration());
    if (animation.eventTimeline != nullptr)
        duration = std::max(duration, animation.eventTimeline->duration());
    animation.duration = duration;
}

void JsonReader::readCurve(const Value& key, spCurves& curves, int frame, int frameCount) const {
    const Value* curve = member(key, "curve");
    // The last frame has no following segment, so its curve is ignored: with three frames, frames
    // 0 and 1 read curves and frame 2 does not.
    if (curve == nullptr || frame >= frameCount - 1)
        return;
    if (curve->IsString()) {
        const std::string name = curve->GetString();
        if (name == "stepped")
            curves.setStepped(frame);
        else if (name != "linear")
            fail("unknown curve '" + name + "'");
        return;
    }
    if (!curve->IsArray())
        fail("'curve' is neither a name nor a list");
    if (curve->Size() != 4)
        fail("a curve of " + std::to_string(curve->Size()) + " numbers, expected 4");
    // Four numbers describe the Bezier shape of the segment from this frame to the next.
    curves.setBezier(frame, toFloat((*curve)[0], "curve"), toFloat((*curve)[1], "curve"),
                     toFloat((*curve)[2], "curve"), toFloat((*curve)[3], "curve"));
}

void JsonReader::readBoneTimelines(const Value& bones, spAnimation& animation) {
    eachMember(bones, "'bones'", [&](const std::string& boneName, const Value& timelines) {
        _where = "animation '" + animation.name + "', bone '" + boneName + "'";
        const int boneIndex = bone(boneName)->index;
        eachMember(timelines, "a bone's timelines",
                   [&](const std::string& type, const Value& keys) {
                       const int count = keyCount(keys);
                       // An empty key list produces no timeline.
                       if (count == 0)
                           return;
                       if (type == "rotate") {
                           auto timeline = std::make_unique<spRotateTimeline>(count);
                           timeline->boneIndex = boneIndex;
                           addTimeline(animation, keys, std::move(timeline),
                                       [&](spRotateTimeline& t, int frame, const Value& key) {
                                           t.setFrame(frame, number(key, "time", 0),
                                                      number(key, "angle", 0));
                                       });
                       } else if (type == "translate" || type == "scale") {
                           const bool scale = type == "scale";
                           // A scale timeline is created as a kind of translate timeline, so one
                           // filling routine serves both.
                           std::unique_ptr<spTranslateTimeline> timeline =
                               scale ? std::make_unique<spScaleTimeline>(count)
                                     : std::make_unique<spTranslateTimeline>(count);
                           timeline->boneIndex = boneIndex;
                           // Scale keys default to 1 and skip _scale, as they are ratios rather
                           // than distances.
                           const float fallback = scale ? 1 : 0;
                           const float factor = scale ? 1 : _scale;
                           addTimeline(animation, keys, std::move(timeline),
                                       [&](spTranslateTimeline& t, int frame, const Value& key) {
                                           t.setFrame(frame, number(key, "time", 0),
                                                      number(key, "x", fallback) * factor,
                                                      number(key, "y", fallback) * factor);
                                       });
                       } else if (type == "flipX" || type == "flipY") {
                           const bool y = type == "flipY";
                           auto timeline = std::make_unique<spFlipTimeline>(count, y);
                           timeline->boneIndex = boneIndex;
                           addTimeline(animation, keys, std::move(timeline),
                                       [&](spFlipTimeline& t, int frame, const Value& key) {
                                           // The key's "x" or "y" flag is read to match the
                                           // timeline's axis.
                                           t.setFrame(frame, number(key, "time", 0),
                                                      boolean(key, y ? "y" : "x", false));
                                       });
                       } else {
                           fail("unknown bone timeline '" + type + "'");
                       }
                   });
    });
}

void JsonReader::readSlotTimelines(const Value& slots, spAnimation& animation) {
    eachMember(slots, "'slots'", [&](const std::string& slotName, const Value& timelines) {
        _where = "animation '" + animation.name + "', slot '" + slotName + "'";
        const int slot = slotIndex(slotName);
        eachMember(timelines, "a slot's timelines",
                   [&](const std::string& type, const Value& keys) {
                       const int count = keyCount(keys);
                       if (count == 0)
                           return;
                       if (type == "color") {
                           auto timeline = std::make_unique<spColorTimeline>(count);
                           timeline->slotIndex = slot;
                           addTimeline(animation, keys, std::move(timeline),
                                       [&](spColorTimeline& t, int frame, const Value& key) {
                                           // Colour defaults to opaque white when the key has
                                           // none.
                                           float r = 1, g = 1, b = 1, a = 1;
                                           color(key, "color", r, g, b, a);
                                           t.setFrame(frame, number(key, "time", 0), r, g, b, a);
                                       });
                       } else if (type == "attachment") {
                           auto timeline = std::make_unique<spAttachmentTimeline>(count);
                           timeline->slotIndex = slot;
                           addTimeline(animation, keys, std::move(timeline),
                                       [&](spAttachmentTimeline& t, int frame, const Value& key) {
                                           // An empty name is stored when the key has no "name" or
                                           // it is null.
                                           t.setFrame(frame, number(key, "time", 0),
                                                      string(key, "name", ""));
                                       });
                       } else {
                           fail("unknown slot timeline '" + type + "'");
                       }
                   });
    });
}

void JsonReader::readIkTimelines(const Value& ik, spAnimation& animation) {
    eachMember(ik, "'ik'", [&](const std::string& name, const Value& keys) {
        _where = "animation '" + animation.name + "', IK constraint '" + name + "'";
        // The search runs over the whole list, so with duplicate names the last constraint wins.
        int index = -1;
        for (size_t i = 0; i < _data->ikConstraints.size(); ++i) {
            if (_data->ikConstraints[i]->name == name)
                index = int(i);
        }
        if (index < 0)
            fail("unknown IK constraint");
        const int count = keyCount(keys);
        if (count == 0)
            return;
        auto timeline = std::make_unique<spIkConstraintTimeline>(count);
        timeline->ikConstraintIndex = index;
        addTimeline(animation, keys, std::move(timeline),
                    [&](spIkConstraintTimeline& t, int frame, const Value& key) {
                        // Mix defaults to 1 and bend direction to positive, as for the constraint
                        // itself.
                        t.setFrame(frame, number(key, "time", 0), number(key, "mix", 1),
                                   boolean(key, "bendPositive", true) ? 1 : -1);
                    });
    });
}

void JsonReader::readFfdTimelines(const Value& ffd, spAnimation& animation) {
    eachMember(ffd, "'ffd'", [&](const std::string& skinName, const Value& slots) {
        _where = "animation '" + animation.name + "', deformation in skin '" + skinName + "'";
        const spSkin* skin = _data->findSkin(skinName);
        if (skin == nullptr)
            fail("unknown skin");
        eachMember(
            slots, "a skin's deformations", [&](const std::string& slotName, const Value& meshes) {
                const int slot = slotIndex(slotName);
                eachMember(
                    meshes, "a slot's deformations",
                    [&](const std::string& meshName, const Value& keys) {
                        // The attachment is looked up by skin, slot and name, so it must be
                        // defined in that skin.
                        const spAttachment* attachment = skin->getAttachment(slot, meshName);
                        const int count = keyCount(keys);
                        // An attachment left out (its image is missing) takes its deformation with
                        // it.
                        if (attachment == nullptr || count == 0)
                            return;
                        int offsetCount = 0;
                        if (attachment->type == spAttachmentType::Mesh) {
                            // A mesh deformation stores one offset per vertex coordinate.
                            offsetCount = int(
                                static_cast<const spMeshAttachment*>(attachment)->vertices.size());
                        } else if (attachment->type == spAttachmentType::SkinnedMesh) {
                            // A skinned mesh deformation stores two offsets per influence.
                            offsetCount = static_cast<const spSkinnedMeshAttachment*>(attachment)
                                              ->influenceCount() *
                                          2;
                        } else {
                            fail("a deformation of an attachment that is not a mesh");
                        }
                        // Checked before the timeline is allocated, so an oversized deformation
                        // fails before its memory is taken.
                        keepValues(size_t(count) * size_t(offsetCount));
                        auto timeline = std::make_unique<spFFDTimeline>(count, offsetCount);
                        timeline->slotIndex = slot;
                        timeline->attachment = attachment;
                        addTimeline(animation, keys, std::move(timeline),
                                    [&](spFFDTimeline& t, int frame, const Value& key) {
                                        t.setFrame(frame, number(key, "time", 0));
                                        const int start = integer(key, "offset", 0);
                                        const std::vector<float> vertices =
                                            floats(key, "vertices", _scale);
                                        // Offsets are sparse: offset 4 with six values writes
                                        // positions 4 to 9, so the mesh needs at least 10 offsets.
                                        if (start < 0 ||
                                            size_t(start) + vertices.size() > size_t(t.offsetCount))
                                            fail("deformation offsets beyond the mesh's vertices");
                                        std::copy(vertices.begin(), vertices.end(),
                                                  t.frameOffsets(frame) + start);
                                    });
                    });
            });
    });
}

// Each key moves some slots by an offset in the draw order; the other slots keep their
// relative order in the places left.
void JsonReader::readDrawOrderTimeline(const Value& keys, spAnimation& animation) {
    _where = "animation '" + animation.name + "', draw order";
    const int count = keyCount(keys);
    if (count == 0)
        return;
    const int slotCount = int(_data->slots.size());
    // Counted before any order is made: each key that reorders stores one entry per slot.
    size_t reorders = 0;
    // Counts the keys that carry offsets, a key with null offsets counting as none.
    for (const Value& key : keys.GetArray()) {
        const Value* offsets = member(key, "offsets");
        reorders += offsets != nullptr && !offsets->IsNull();
    }
    // Checked before any order is built, so an oversized timeline fails early.
    keepValues(reorders * size_t(slotCount));
    addTimeline(animation, keys, std::make_unique<spDrawOrderTimeline>(count),
                [&](spDrawOrderTimeline& timeline, int frame, const Value& key) {
                    std::vector<int> order;
                    const Value* offsets = member(key, "offsets");
                    // A key without offsets stores an empty order.
                    if (offsets != nullptr && !offsets->IsNull()) {
                        order.assign(size_t(slotCount), -1);
                        std::vector<int> unchanged;
                        int original = 0;
                        for (const Value& entry : array(*offsets, "'offsets'").GetArray()) {
                            object(entry, "an offset");
                            const int slot = slotIndex(requiredString(entry, "slot"));
                            // Offsets must name slots in ascending order; slots passed over are
                            // recorded as unchanged.
                            if (slot < original)
                                fail("draw-order offsets are not a permutation");
                            while (original != slot)
                                unchanged.push_back(original++);
                            // Computed in long so a large offset cannot overflow int.
                            const long target = long(original) + long(integer(entry, "offset", 0));
                            if (target < 0 || target >= slotCount || order[size_t(target)] != -1)
                                fail("draw-order offsets are not a permutation");
                            order[size_t(target)] = original++;
                        }
                        while (original < slotCount)
                            unchanged.push_back(original++);
                        // Unchanged slots fill the empty places from the back, keeping their
                        // relative order: with slots 0, 1 and 2 and slot 2 moved by -2, order[0]
                        // is 2 and the rest fill as 0 then 1, giving [2, 0, 1].
                        for (int i = slotCount - 1; i >= 0; --i) {
                            if (order[size_t(i)] != -1)
                                continue;
                            if (unchanged.empty())
                                fail("draw-order offsets are not a permutation");
                            order[size_t(i)] = unchanged.back();
                            unchanged.pop_back();
                        }
                    }
                    timeline.setFrame(frame, number(key, "time", 0), std::move(order));
                });
}

void JsonReader::readEventTimeline(const Value& keys, spAnimation& animation) {
    _where = "animation '" + animation.name + "', events";
    const int count = keyCount(keys);
    if (count == 0)
        return;
    auto timeline = std::make_unique<spEventTimeline>(count);
    for (int frame = 0; frame < count; ++frame) {
        const Value& key = keys[rapidjson::SizeType(frame)];
        const std::string name = requiredString(key, "name");
        const spEventData* data = _data->findEvent(name);
        if (data == nullptr)
            fail("unknown event '" + name + "'");
        // Events are stored in key order first and sorted by time below.
        spEvent& event = timeline->events[size_t(frame)];
        event.data = data;
        event.time = number(key, "time", 0);
        // Each key may override the event's defaults; absent values come from the event data.
        event.intValue = integer(key, "int", data->intValue);
        event.floatValue = number(key, "float", data->floatValue);
        event.stringValue = string(key, "string", data->stringValue);
    }
    // A stable sort keeps events with equal times in file order.
    std::stable_sort(timeline->events.begin(), timeline->events.end(),
                     [](const spEvent& a, const spEvent& b) { return a.time < b.time; });
    animation.eventTimeline = std::move(timeline);
}

} // namespace

std::unique_ptr<spSkeletonData> spSkeletonJson_readSkeletonData(const char* json, size_t length,
                                                                const spAtlas& atlas, float scale,
                                                                const std::string& sourceName,
                                                                std::string* error) {
    try {
        // The scale is checked before reading, since every scaled value would inherit an infinite
        // or NaN scale.
        if (!std::isfinite(scale))
            throw LoadError("the scale is not a finite number");
        JsonReader reader(atlas, scale, sourceName);
        return reader.read(json, length);
    } catch (const LoadError& failure) {
        if (error != nullptr)
            *error = failure.message;
        return nullptr;
    }
}

std::unique_ptr<spSkeletonData> spSkeletonJson_readSkeletonDataFile(const std::string& path,
                                                                    const spAtlas& atlas,
                                                                    float scale,
                                                                    std::string* error) {
    const cocos2d::Data data = cocos2d::FileUtils::getInstance()->getDataFromFile(path, 1);
    if (data.isNull()) {
        if (error != nullptr)
            *error = "the file cannot be read";
        return nullptr;
    }
    // The path also serves as the source name in log lines about left-out attachments.
    return spSkeletonJson_readSkeletonData(reinterpret_cast<const char*>(data.getBytes()),
                                           size_t(data.getSize()), atlas, scale, path, error);
}
