#pragma once

#include "CCRef.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace cocos2d {

class SpriteFrame;
struct SpriteSheet;
class Texture2D;

// Sprite frames by name, most of them read from sprite sheets (property lists of format 0 to
// 3, read through the file layer). The cache remembers the names each sheet gave, so a sheet's
// frames can be removed without reading it again.
class SpriteFrameCache : public Ref {
public:
    // texture: null when the image is missing or undecodable; ok: false when the sheet is.
    using AsyncCompletion = std::function<void(Texture2D* texture, bool ok)>;

    static SpriteFrameCache* getInstance();
    // Drops every frame; the next getInstance starts empty.
    static void destroyInstance();
    // Advances whenever a frame is added, replaced or removed, in any cache, and when the
    // cache is destroyed; never 0. While it stands still, the cache of getInstance still holds
    // every frame it handed out and has gained none, so lookups may be remembered under it.
    static uint64_t getChangeCount();

    // The sheet's frames on the texture that the sheet names (beside the sheet) or else on the
    // sheet's own name with ".png". A sheet loaded before is not read again. False when the
    // sheet or its texture cannot be read.
    bool addSpriteFramesWithFile(const std::string& sheet);
    bool addSpriteFramesWithFile(const std::string& sheet, const std::string& textureFileName);
    // The sheet's frames on the given texture, or on the sheet's own texture for null.
    bool addSpriteFramesWithTextureExt(const std::string& sheet, Texture2D* texture);
    // Reads the sheet and decodes the image on workers. On the main thread, at a later frame,
    // the texture enters the texture cache under the image's key, the sheet's frames are
    // registered (when both loaded), and then completion runs, exactly once.
    void addSpriteFramesWithFileAsync(const std::string& sheet, const std::string& texturePath,
                                      const AsyncCompletion& completion);
    bool isSpriteFramesWithFileLoaded(const std::string& sheet) const;

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Null when there is no such frame; quiet leaves the miss out of the log.
    SpriteFrame* getSpriteFrameByName(const std::string& name, bool quiet = false) const;

    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames that the sheet gave, by the names remembered when it was loaded, so
    // the file may have been deleted or replaced since.
    void removeSpriteFramesFromFile(const std::string& sheet);
    // Removes the frames that nothing but the cache holds.
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();

private:
    struct Entry {
        SpriteFrame* frame;
        // The loaded sheet that gave the frame; 0 for one added by name.
        uint32_t sheet;
    };
    struct SheetRecord {
        uint32_t id;
        std::vector<std::string> names;
        // False once one of its frames went on its own: the sheet is read again when asked.
        bool complete;
    };
    struct AsyncLoad;

    SpriteFrameCache() = default;
    ~SpriteFrameCache() override;

    // Reads the sheet; fullPath receives where it was found.
    static bool readSheet(const std::string& sheet, SpriteSheet& parsed, std::string& fullPath);
    bool addSheet(const std::string& sheet, const SpriteSheet& parsed, Texture2D* texture);
    void put(const std::string& name, SpriteFrame* frame, uint32_t sheet);
    void erase(std::unordered_map<std::string, Entry>::iterator entry);
    static void finishAsync(AsyncLoad& load);

    std::unordered_map<std::string, Entry> _frames;
    std::unordered_map<std::string, SheetRecord> _sheets;
    uint32_t _nextSheetId = 1;
};

} // namespace cocos2d
