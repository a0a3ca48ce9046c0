/*
 * Keeps textures by key, normally the full path from FileUtils, and owns one reference to each.
 * addImage decodes and uploads at once. addImageAsync merges requests for one path into a single
 * pool decode, whose completion creates the texture and answers every waiting callback. The shared
 * AsyncState is reachable from completions only through a weak pointer, so a late completion does
 * not touch a destroyed cache.
 */
#include "CCTextureCache.h"

#include "CCAsyncTaskPool.h"
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCImage.h"
#include "CCScheduler.h"
#include "CCTexture2D.h"

#include <vector>

namespace cocos2d {

// Requests waiting for a decode, by full path. Completions hold it by a weak pointer: once the
// cache is gone (or its requests were dropped) they do nothing.
struct TextureCache::AsyncState {
    TextureCache* cache;
    std::unordered_map<std::string, std::vector<std::function<void(Texture2D*)>>> pending;
};

TextureCache::TextureCache() : _async(std::make_shared<AsyncState>()) {
    // The back pointer lets a completion reach the cache through the state alone.
    _async->cache = this;
}

TextureCache::~TextureCache() {
    removeAllTextures();
}

std::string TextureCache::resolveKey(const std::string& key) const {
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(key);
    // Keys that FileUtils cannot resolve are used as given.
    return fullPath.empty() ? key : fullPath;
}

Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty())
        return nullptr;
    auto it = _textures.find(fullPath);
    // A cached texture is returned without an extra reference; the cache keeps ownership.
    if (it != _textures.end())
        return it->second;
    Image image;
    if (!image.initWithImageFile(fullPath))
        return nullptr;
    return addImage(&image, fullPath);
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    if (image == nullptr)
        return nullptr;
    auto it = _textures.find(key);
    if (it != _textures.end())
        return it->second;
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        // The texture that failed never enters the cache, so it is released here.
        texture->release();
        return nullptr;
    }
    // The map keeps the reference from new. The key cannot already exist, since that case returned
    // above.
    _textures.emplace(key, texture);
    return texture;
}

void TextureCache::addImageAsync(const std::string& path,
                                 const std::function<void(Texture2D*)>& callback) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    std::weak_ptr<AsyncState> weak = _async;
    if (fullPath.empty() || _textures.count(fullPath) != 0) {
        // Answered at the next frame: the cached texture (kept alive until then), or null for a
        // missing file.
        Texture2D* texture = fullPath.empty() ? nullptr : _textures[fullPath];
        if (texture != nullptr)
            texture->retain();
        // Released with the queued function, whether or not it runs.
        std::shared_ptr<Texture2D> held(texture, [](Texture2D* t) {
            if (t != nullptr)
                t->release();
        });
        scheduler->performFunctionInCocosThread([weak, held, callback] {
            if (weak.lock() != nullptr && callback)
                callback(held.get());
        });
        return;
    }
    // A later request for a path that is already being decoded only adds its callback and waits
    // for the first decode.
    auto& waiting = _async->pending[fullPath];
    waiting.push_back(callback);
    if (waiting.size() > 1)
        return;

    auto image = std::make_shared<Image>();
    auto decoded = std::make_shared<bool>(false);
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_IO,
        [weak, fullPath, image, decoded](void*) {
            std::shared_ptr<AsyncState> state = weak.lock();
            if (state == nullptr)
                return;
            auto it = state->pending.find(fullPath);
            // No entry means unbindAllImageAsync dropped the request: the callbacks are not
            // called, and the decoded image is discarded.
            if (it == state->pending.end())
                return;
            // The list is moved out and erased before any callback runs, so a callback that asks
            // for the same path again starts a fresh request instead of changing this list.
            std::vector<std::function<void(Texture2D*)>> callbacks = std::move(it->second);
            state->pending.erase(it);
            TextureCache* cache = state->cache;
            // A synchronous addImage may have cached the path in the meantime, and that texture
            // takes precedence over the decoded image. A failed decode gives every callback null.
            Texture2D* texture = cache->getTextureForKey(fullPath);
            if (texture == nullptr && *decoded)
                texture = cache->addImage(image.get(), fullPath);
            // Retained across the calls: a callback may remove it from the cache.
            if (texture != nullptr)
                texture->retain();
            for (const auto& callback : callbacks) {
                if (callback)
                    callback(texture);
            }
            if (texture != nullptr)
                texture->release();
        },
        nullptr, [fullPath, image, decoded] { *decoded = image->initWithImageFile(fullPath); });
}

void TextureCache::unbindAllImageAsync() {
    // Decodes already running still finish, but their completions find no entry.
    _async->pending.clear();
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = _textures.find(key);
    if (it == _textures.end())
        it = _textures.find(resolveKey(key));
    return it != _textures.end() ? it->second : nullptr;
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (texture == nullptr)
        return;
    // A texture stored under several keys through addImage(Image*, key) loses every entry, and one
    // reference for each.
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second == texture) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = _textures.find(key);
    if (it == _textures.end())
        it = _textures.find(resolveKey(key));
    if (it == _textures.end())
        return;
    it->second->release();
    _textures.erase(it);
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 is the cache's own reference: nothing else holds the texture.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures() {
    for (auto& entry : _textures)
        entry.second->release();
    _textures.clear();
}

} // namespace cocos2d
