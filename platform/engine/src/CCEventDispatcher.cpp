/*
 * Keeps custom-event listeners in one vector sorted by fixed priority, each retained while
 * registered. dispatchEvent walks a retained copy of the vector. A listener removed during
 * dispatch is skipped through isRegistered, and one added during dispatch waits for the next
 * event.
 */
#include "CCEventDispatcher.h"

#include <algorithm>
#include <cassert>

namespace cocos2d {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName, Callback callback) {
    auto* listener = new EventListenerCustom(eventName, std::move(callback));
    listener->autorelease();
    return listener;
}

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListenerCustom* listener,
                                                        int fixedPriority) {
    // Priority 0 is rejected, though only in builds where assert is active.
    assert(listener != nullptr && fixedPriority != 0);
    listener->retain();
    // Stable: equal priorities keep the order in which they were added.
    auto at = std::upper_bound(_listeners.begin(), _listeners.end(), fixedPriority,
                               [](int p, const Entry& e) { return p < e.priority; });
    _listeners.insert(at, {listener, fixedPriority});
}

EventListenerCustom*
EventDispatcher::addCustomEventListener(const std::string& eventName,
                                        EventListenerCustom::Callback callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, std::move(callback));
    // Custom listeners added by name all get priority 1, so they run in the order they were added.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

// Removes only the first entry for the listener; a listener that is not registered is left alone
// and not released.
void EventDispatcher::removeEventListener(EventListener* listener) {
    for (auto it = _listeners.begin(); it != _listeners.end(); ++it) {
        if (it->listener == listener) {
            _listeners.erase(it);
            listener->release();
            return;
        }
    }
}

// The remaining entries keep their order, so the priority sort still holds.
void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    std::vector<Entry> kept;
    for (const Entry& entry : _listeners) {
        if (entry.listener->getEventName() == eventName)
            entry.listener->release();
        else
            kept.push_back(entry);
    }
    _listeners.swap(kept);
}

void EventDispatcher::removeAllEventListeners() {
    // The swap empties _listeners before the first release.
    std::vector<Entry> listeners;
    listeners.swap(_listeners);
    for (const Entry& entry : listeners)
        entry.listener->release();
}

void EventDispatcher::dispatchEvent(EventCustom* event) {
    // Listeners may add or remove listeners while the event travels.
    std::vector<Entry> snapshot = _listeners;
    // The extra retain keeps a listener alive for the rest of the walk, even if a callback removes
    // it and its registration's reference is released.
    for (const Entry& entry : snapshot)
        entry.listener->retain();
    for (const Entry& entry : snapshot) {
        // A stopped event reaches no later listener.
        if (event->isStopped())
            break;
        // isRegistered scans the whole vector for each listener, so a dispatch costs time
        // quadratic in the number of listeners.
        if (entry.listener->isEnabled() &&
            entry.listener->getEventName() == event->getEventName() && isRegistered(entry.listener))
            entry.listener->invoke(event);
    }
    for (const Entry& entry : snapshot)
        entry.listener->release();
}

bool EventDispatcher::isRegistered(const EventListener* listener) const {
    return std::any_of(_listeners.begin(), _listeners.end(),
                       [listener](const Entry& e) { return e.listener == listener; });
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    EventCustom event(eventName);
    event.setUserData(userData);
    dispatchEvent(&event);
}

} // namespace cocos2d
