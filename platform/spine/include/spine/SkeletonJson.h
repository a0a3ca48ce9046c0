#pragma once

// Reads skeleton data from the JSON skeleton format. Positions, lengths and vertices are
// multiplied by scale. Attachments take their images from the atlas; one whose region is
// missing, or whose page has no texture, is left out with a log line.
#include "spine/SkeletonData.h"

#include <memory>
#include <string>

struct spAtlas;

// The most that a skeleton file may define; a file past a bound is refused. IK constraints are
// fewer: each poses its bones' whole subtree again every frame.
constexpr size_t kSpineMaxBones = 10000;
constexpr size_t kSpineMaxSlots = 10000;
constexpr size_t kSpineMaxIkConstraints = 256;
// Skins, events and animations, each.
constexpr size_t kSpineMaxNamedItems = 10000;
// Values held by draw-order and deformation keys over the whole file: each such key stores a
// whole draw order or a whole mesh's offsets.
constexpr size_t kSpineMaxKeyedValues = size_t(1) << 24;

// Null, with the reason in *error, when the data is not a valid skeleton. sourceName names the
// data in log lines.
std::unique_ptr<spSkeletonData> spSkeletonJson_readSkeletonData(const char* json, size_t length,
                                                                const spAtlas& atlas, float scale,
                                                                const std::string& sourceName,
                                                                std::string* error);
// Reads the file through the file layer.
std::unique_ptr<spSkeletonData> spSkeletonJson_readSkeletonDataFile(const std::string& path,
                                                                    const spAtlas& atlas,
                                                                    float scale,
                                                                    std::string* error);
