#pragma once

namespace cocos2d {

// What the graphics driver supports, as the view found it.
class Configuration {
public:
    static Configuration* getInstance();

    bool supportsETC2() const { return _supportsETC2; }
    void setSupportsETC2(bool supported) { _supportsETC2 = supported; }

private:
    bool _supportsETC2 = false;
};

} // namespace cocos2d
