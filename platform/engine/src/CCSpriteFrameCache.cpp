/*
 * Caches sprite frames by name, each tagged with the id of the sheet that supplied it. Each sheet
 * has a record of its id, the names it added, and whether all of them are still present. A sheet
 * loads either at once (locate, read within a size limit, parse, fetch the texture, addSheet) or
 * in two halves: the sheet parsed on an IO worker and the texture from the texture cache. Each
 * half calls finishAsync, which acts only when both are done. Every change bumps a process-wide
 * counter, so callers comparing getChangeCount can tell whether earlier lookups may be stale.
 */
#include "CCSpriteFrameCache.h"

#include "CCAsyncTaskPool.h"
#include "CCConsole.h"
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCSpriteFrame.h"
#include "CCSpriteSheet.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"

#include <memory>

namespace cocos2d {

namespace {

SpriteFrameCache* s_instance = nullptr;
// One count for the process, so that a new cache never matches a stamp of an old one.
uint64_t s_changes = 1;

// The sheet's bytes from a full path, or null when missing, unreadable or absurdly large.
Data readSheetBytes(const std::string& fullPath) {
    FileUtils* files = FileUtils::getInstance();
    if (fullPath.empty())
        return {};
    const long size = files->getFileSize(fullPath);
    // Checked before reading, so an oversized file is never loaded; an empty file or a
    // non-positive reported size counts as unreadable.
    if (size <= 0 || static_cast<unsigned long>(size) > kMaxSpriteSheetBytes)
        return {};
    return files->getDataFromFile(fullPath, 1);
}

bool parseSheetBytes(const Data& bytes, SpriteSheet& parsed) {
    return !bytes.isNull() && parseSpriteSheet(reinterpret_cast<const char*>(bytes.getBytes()),
                                               static_cast<size_t>(bytes.getSize()), parsed);
}

void logUnreadableSheet(const std::string& sheet, const std::string& fullPath) {
    // Shifting right by 20 divides by 1,048,576, so the limit prints in whole MiB.
    if (FileUtils::getInstance()->getFileSize(fullPath) > static_cast<long>(kMaxSpriteSheetBytes))
        log("SpriteFrameCache: %s holds more than %zu MiB", sheet.c_str(),
            kMaxSpriteSheetBytes >> 20);
    else
        log("SpriteFrameCache: %s is not a readable sprite sheet", sheet.c_str());
}

// The texture a sheet names, beside the sheet, else the sheet's name with ".png".
std::string sheetTexturePath(const std::string& sheet, const std::string& fullPath,
                             const std::string& textureFileName) {
    if (!textureFileName.empty()) {
        if (FileUtils::getInstance()->isAbsolutePath(textureFileName))
            return textureFileName;
        // Relative names resolve against the sheet's directory: /res/ui/hud.plist with atlas.png
        // gives /res/ui/atlas.png. A path without a slash gives the bare name, since npos + 1 is
        // 0.
        return fullPath.substr(0, fullPath.find_last_of('/') + 1) + textureFileName;
    }
    const size_t dot = sheet.find_last_of('.');
    const size_t slash = sheet.find_last_of('/');
    // A dot counts as an extension only after the last slash: dir.v2/sheet becomes
    // dir.v2/sheet.png, while ui/hud.plist becomes ui/hud.png.
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? sheet.substr(0, dot) : sheet) + ".png";
}

} // namespace

// One asynchronous request: the sheet from its worker and the texture from the texture
// cache's, joined on the main thread.
struct SpriteFrameCache::AsyncLoad {
    std::string sheet;
    AsyncCompletion completion;
    // Written by the worker before the main thread hears of it.
    SpriteSheet parsed;
    bool sheetOk = false;
    // Already loaded when asked: no frames to register again.
    bool sheetLoaded = false;
    // Each half sets its flag before calling finishAsync; whichever finishes second does the work.
    bool sheetDone = false;
    bool textureDone = false;
    // Retained by the texture callback and released by finishAsync.
    Texture2D* texture = nullptr;
};

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (s_instance == nullptr)
        s_instance = new SpriteFrameCache();
    return s_instance;
}

void SpriteFrameCache::destroyInstance() {
    // Released rather than deleted, so a holder of another reference keeps the old cache alive.
    if (s_instance != nullptr)
        s_instance->release();
    s_instance = nullptr;
    ++s_changes;
}

uint64_t SpriteFrameCache::getChangeCount() {
    return s_changes;
}

SpriteFrameCache::~SpriteFrameCache() {
    // Each entry holds the one retain taken by put.
    for (auto& named : _frames)
        named.second.frame->release();
}

bool SpriteFrameCache::readSheet(const std::string& sheet, SpriteSheet& parsed,
                                 std::string& fullPath) {
    fullPath = FileUtils::getInstance()->fullPathForFilename(sheet);
    // When the file layer finds nothing, the failure is logged and no frames change.
    if (fullPath.empty()) {
        log("SpriteFrameCache: sheet %s not found", sheet.c_str());
        return false;
    }
    if (!parseSheetBytes(readSheetBytes(fullPath), parsed)) {
        logUnreadableSheet(sheet, fullPath);
        return false;
    }
    return true;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet) {
    return addSpriteFramesWithFile(sheet, std::string());
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet,
                                               const std::string& textureFileName) {
    // A complete sheet is not read again; one missing any of its frames is reloaded in full.
    if (isSpriteFramesWithFileLoaded(sheet))
        return true;
    SpriteSheet parsed;
    std::string fullPath;
    if (!readSheet(sheet, parsed, fullPath))
        return false;
    // An explicit texture name wins over the one the sheet names or the one derived from the
    // sheet.
    const std::string texturePath = textureFileName.empty()
                                        ? sheetTexturePath(sheet, fullPath, parsed.textureFileName)
                                        : textureFileName;
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(texturePath);
    // No frames are added without their texture.
    if (texture == nullptr) {
        log("SpriteFrameCache: texture %s of %s not loaded", texturePath.c_str(), sheet.c_str());
        return false;
    }
    return addSheet(sheet, parsed, texture);
}

bool SpriteFrameCache::addSpriteFramesWithTextureExt(const std::string& sheet, Texture2D* texture) {
    // Unlike the file path, this always reparses and replaces the sheet's frames, even when the
    // sheet is already loaded.
    if (texture == nullptr)
        return addSpriteFramesWithFile(sheet);
    SpriteSheet parsed;
    std::string fullPath;
    return readSheet(sheet, parsed, fullPath) && addSheet(sheet, parsed, texture);
}

void SpriteFrameCache::addSpriteFramesWithFileAsync(const std::string& sheet,
                                                    const std::string& texturePath,
                                                    const AsyncCompletion& completion) {
    // Shared by both callbacks, so the request lives until the later of them finishes.
    auto load = std::make_shared<AsyncLoad>();
    load->sheet = sheet;
    load->completion = completion;
    if (isSpriteFramesWithFileLoaded(sheet)) {
        // The texture's answer, at a later frame, finishes the request.
        load->sheetLoaded = load->sheetOk = load->sheetDone = true;
    } else {
        const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(sheet);
        // The last lambda parses on the IO worker; the first runs afterwards to mark the sheet
        // done and join.
        AsyncTaskPool::getInstance()->enqueue(
            AsyncTaskPool::TaskType::TASK_IO,
            [load, fullPath](void*) {
                load->sheetDone = true;
                // A missing sheet was logged by the file layer.
                if (!load->sheetOk && !fullPath.empty())
                    logUnreadableSheet(load->sheet, fullPath);
                finishAsync(*load);
            },
            nullptr,
            [load, fullPath] {
                load->sheetOk = parseSheetBytes(readSheetBytes(fullPath), load->parsed);
            });
    }
    Director::getInstance()->getTextureCache()->addImageAsync(texturePath,
                                                              [load](Texture2D* texture) {
                                                                  // Retained so the texture outlives this callback
                                                                  // until finishAsync has used it.
                                                                  if (texture != nullptr)
                                                                      texture->retain();
                                                                  load->texture = texture;
                                                                  load->textureDone = true;
                                                                  finishAsync(*load);
                                                              });
}

void SpriteFrameCache::finishAsync(AsyncLoad& load) {
    // Example: if the texture answers first, its call returns here and the sheet's later call does
    // the work.
    if (!load.sheetDone || !load.textureDone)
        return;
    if (load.texture != nullptr && load.sheetOk && !load.sheetLoaded)
        getInstance()->addSheet(load.sheet, load.parsed, load.texture);
    if (load.completion)
        load.completion(load.texture, load.sheetOk);
    if (load.texture != nullptr)
        load.texture->release();
    load.texture = nullptr;
}

bool SpriteFrameCache::addSheet(const std::string& sheet, const SpriteSheet& parsed,
                                Texture2D* texture) {
    // A sheet read again replaces what it gave before.
    removeSpriteFramesFromFile(sheet);
    // Comes after the removal, which erased any old record, so this one starts with no names and a
    // fresh id.
    SheetRecord& record = _sheets[sheet];
    record.id = _nextSheetId++;
    record.complete = true;
    for (const SpriteSheetFrame& frame : parsed.frames) {
        SpriteFrame* spriteFrame = SpriteFrame::createWithTexture(
            texture, frame.rect, frame.rotated, frame.offset, frame.originalSize);
        // The frame comes autoreleased; put takes the cache's own reference.
        put(frame.name, spriteFrame, record.id);
        record.names.push_back(frame.name);
        for (const std::string& alias : frame.aliases) {
            // Each alias gets its own copy, so removing one name leaves the frames under the other
            // names untouched.
            put(alias, spriteFrame->clone(), record.id);
            record.names.push_back(alias);
        }
    }
    return true;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& sheet) const {
    auto it = _sheets.find(sheet);
    // A sheet with even one frame erased reports false, which makes addSpriteFramesWithFile reload
    // it.
    return it != _sheets.end() && it->second.complete;
}

void SpriteFrameCache::put(const std::string& name, SpriteFrame* frame, uint32_t sheet) {
    if (frame == nullptr)
        return;
    // Retained before the old entry is released, so putting the same frame again under its name
    // never drops its count to zero.
    frame->retain();
    ++s_changes;
    auto [it, added] = _frames.try_emplace(name, Entry{frame, sheet});
    if (!added) {
        it->second.frame->release();
        it->second = Entry{frame, sheet};
    }
}

void SpriteFrameCache::erase(std::unordered_map<std::string, Entry>::iterator entry) {
    const uint32_t sheet = entry->second.sheet;
    entry->second.frame->release();
    _frames.erase(entry);
    ++s_changes;
    // Sheet 0 marks a frame added on its own through addSpriteFrame.
    if (sheet == 0)
        return;
    for (auto& record : _sheets) {
        if (record.second.id == sheet)
            record.second.complete = false;
    }
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    put(name, frame, 0);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name, bool quiet) const {
    auto it = _frames.find(name);
    // Not retained for the caller; it stays valid while the cache or another holder keeps it.
    if (it != _frames.end())
        return it->second.frame;
    if (!quiet)
        log("SpriteFrameCache: frame '%s' not found", name.c_str());
    return nullptr;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto it = _frames.find(name);
    if (it != _frames.end())
        erase(it);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& sheet) {
    auto record = _sheets.find(sheet);
    if (record == _sheets.end())
        return;
    for (const std::string& name : record->second.names) {
        auto it = _frames.find(name);
        // A later sheet or addSpriteFrame may have taken the name over.
        if (it != _frames.end() && it->second.sheet == record->second.id) {
            it->second.frame->release();
            _frames.erase(it);
            ++s_changes;
        }
    }
    _sheets.erase(record);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    for (auto it = _frames.begin(); it != _frames.end();) {
        // Taken before erase, which invalidates only the erased iterator.
        auto next = std::next(it);
        // A count of 1 means only the cache's retain remains; erasing also marks the frame's sheet
        // incomplete.
        if (it->second.frame->getReferenceCount() == 1)
            erase(it);
        it = next;
    }
}

void SpriteFrameCache::removeSpriteFrames() {
    for (auto& named : _frames)
        named.second.frame->release();
    _frames.clear();
    _sheets.clear();
    ++s_changes;
}

} // namespace cocos2d
