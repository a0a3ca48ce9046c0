#pragma once

#include "CCEventDispatcher.h"

#include <string>

namespace cocos2d {
namespace extension {

class AssetsManagerEx;

// What an updater reports to its listeners.
class EventAssetsManagerEx : public EventCustom {
public:
    enum class EventCode {
        ERROR_NO_LOCAL_MANIFEST,
        ERROR_DOWNLOAD_MANIFEST,
        ERROR_PARSE_MANIFEST,
        NEW_VERSION_FOUND,
        ALREADY_UP_TO_DATE,
        UPDATE_PROGRESSION,
        ASSET_UPDATED,
        ERROR_UPDATING,
        UPDATE_FINISHED,
        UPDATE_FAILED,
        ERROR_DECOMPRESS,
    };

    EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, EventCode code,
                         float percent = 0, float percentByFile = 0,
                         const std::string& assetId = "", const std::string& message = "",
                         int curleCode = 0, int curlmCode = 0);

    EventCode getEventCode() const { return _code; }
    AssetsManagerEx* getAssetsManagerEx() const { return _manager; }
    const std::string& getAssetId() const { return _assetId; }
    const std::string& getMessage() const { return _message; }
    // The transport's error code, or the HTTP status of a rejected response.
    int getCURLECode() const { return _curleCode; }
    int getCURLMCode() const { return _curlmCode; }
    // Of the bytes to download, and of the files, in percent.
    float getPercent() const { return _percent; }
    float getPercentByFile() const { return _percentByFile; }

private:
    EventCode _code;
    AssetsManagerEx* _manager;
    std::string _message;
    std::string _assetId;
    int _curleCode;
    int _curlmCode;
    float _percent;
    float _percentByFile;
};

} // namespace extension
} // namespace cocos2d
