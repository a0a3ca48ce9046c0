#pragma once

#include "CCEventDispatcher.h"

#include <functional>

namespace cocos2d {
namespace extension {

class AssetsManagerEx;
class EventAssetsManagerEx;

// Receives the events of one updater once added to the event dispatcher.
class EventListenerAssetsManagerEx : public EventListenerCustom {
public:
    using Callback = std::function<void(EventAssetsManagerEx*)>;

    static EventListenerAssetsManagerEx* create(AssetsManagerEx* manager, Callback callback);

    AssetsManagerEx* getAssetsManagerEx() const { return _manager; }

private:
    EventListenerAssetsManagerEx(AssetsManagerEx* manager, Callback callback);

    AssetsManagerEx* _manager;
};

} // namespace extension
} // namespace cocos2d
