/*
 * Custom events carry a name and a user-data pointer, custom listeners hold a name and a callback,
 * and the dispatcher keeps each registered listener beside its priority in one vector and hands
 * events to them. stopPropagation on an event only sets a flag that isStopped reports.
 */
#pragma once

#include "CCRef.h"

#include <functional>
#include <string>
#include <vector>

namespace cocos2d {

class Event : public Ref {
public:
    enum class Type { CUSTOM };
    explicit Event(Type type) : _type(type) {}
    Type getType() const { return _type; }
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

private:
    Type _type;
    bool _isStopped = false;
};

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName)
        : Event(Type::CUSTOM), _eventName(eventName) {}
    const std::string& getEventName() const { return _eventName; }
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

private:
    std::string _eventName;
    // A raw pointer the event never frees; null unless setUserData gives one.
    void* _userData = nullptr;
};

class EventListener : public Ref {
public:
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }

private:
    // Listeners start enabled.
    bool _enabled = true;
};

class EventListenerCustom : public EventListener {
public:
    using Callback = std::function<void(EventCustom*)>;
    static EventListenerCustom* create(const std::string& eventName, Callback callback);

    const std::string& getEventName() const { return _eventName; }
    // Calls the stored callback directly, with no check of the enabled flag.
    void invoke(EventCustom* event) const { _callback(event); }

protected:
    // Protected, so outside code makes listeners through create; the callback is moved in rather
    // than copied.
    EventListenerCustom(const std::string& eventName, Callback callback)
        : _eventName(eventName), _callback(std::move(callback)) {}

private:
    std::string _eventName;
    Callback _callback;
};

// Custom events delivered to listeners in ascending order of their fixed priority.
class EventDispatcher : public Ref {
public:
    ~EventDispatcher() override;

    // Priority 0 belongs to the scene graph; fixed priorities are other values.
    void addEventListenerWithFixedPriority(EventListenerCustom* listener, int fixedPriority);
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                EventListenerCustom::Callback callback);
    void removeEventListener(EventListener* listener);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();

    void dispatchEvent(EventCustom* event);
    // userData may be left out; it defaults to null.
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

private:
    bool isRegistered(const EventListener* listener) const;

    struct Entry {
        EventListenerCustom* listener;
        int priority;
    };
    // Listeners and their priorities side by side in one vector.
    std::vector<Entry> _listeners;
};

} // namespace cocos2d
