#pragma once

#include "CCRef.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace cocos2d {

class Image;
class Texture2D;

// Textures by the full path of their file (Director::getTextureCache).
class TextureCache : public Ref {
public:
    TextureCache();
    ~TextureCache() override;

    // Loads now; null, with nothing cached, when the file is missing or undecodable.
    Texture2D* addImage(const std::string& path);
    // A texture from a decoded image, cached under key.
    Texture2D* addImage(Image* image, const std::string& key);

    // Decodes on a worker and makes the texture on the main thread. The callback runs exactly
    // once per request, on the main thread at a later frame, with null for a missing or
    // undecodable file; a cached path also answers at a later frame. Requests for one path
    // share one decode.
    void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    // Forgets every waiting request: their callbacks will not run (Director::reset).
    void unbindAllImageAsync();

    // The key is resolved like a load path.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    // Drops the textures that nothing else retains.
    void removeUnusedTextures();
    void removeAllTextures();

private:
    struct AsyncState;
    std::string resolveKey(const std::string& key) const;

    std::unordered_map<std::string, Texture2D*> _textures;
    // Shared with the decode completions, which may outlive the cache.
    std::shared_ptr<AsyncState> _async;
};

} // namespace cocos2d
