/*
 * Wraps a caller's callback as a custom event listener registered under the given asset manager's
 * event name, so events dispatched under that name reach the callback as asset-manager events. The
 * factory refuses a null manager or an empty callback by returning nullptr, and otherwise hands
 * back an autoreleased listener that keeps a pointer to its manager.
 */
#include "assets-manager/CCEventListenerAssetsManagerEx.h"

#include "assets-manager/AssetsManagerEx.h"

namespace cocos2d {
namespace extension {

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::create(AssetsManagerEx* manager,
                                                                   Callback callback) {
    if (manager == nullptr || !callback)
        return nullptr;
    auto* listener = new EventListenerAssetsManagerEx(manager, std::move(callback));
    listener->autorelease();
    return listener;
}

EventListenerAssetsManagerEx::EventListenerAssetsManagerEx(AssetsManagerEx* manager,
                                                           Callback callback)
    : EventListenerCustom(manager->getEventName(),
                          [callback = std::move(callback)](EventCustom* event) {
                              callback(static_cast<EventAssetsManagerEx*>(event));
                          }),
      _manager(manager) {}

} // namespace extension
} // namespace cocos2d
