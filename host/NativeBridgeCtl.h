#pragma once

#include <string>

namespace cocos2d {
class Node;
}

// The scripts' native selectors. Only mobile platforms keep selectors; on this one every
// operation is accepted and changes nothing.
class NativeBridgeCtl {
public:
    static NativeBridgeCtl* Inst();

    void removeSelectorsInGroup(const std::string&) {}
    void sendMessage2Native(const std::string&, const std::string&) {}
    // The scripts' function is not kept: nothing here would ever call it.
    void addNativeSelector(const std::string&, const std::string&, cocos2d::Node*) {}
    void printSelectorList() {}

private:
    NativeBridgeCtl() = default;
};
