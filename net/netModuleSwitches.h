#pragma once

#include <cstdint>

// The scripts' module switches as netClient reads them: switch 1 asks for the not-connected
// notice, switch 2 for the receive time-out. The record that keeps them is handed down with
// netClient::SetModuleSwitches; without one every switch reads 0.
class netModuleSwitches {
public:
    static constexpr int kNotConnectedNotice = 1;
    static constexpr int kReceiveTimeout = 2;

    virtual int32_t GetModulesSwitch(int index) const = 0;

protected:
    ~netModuleSwitches() = default;
};
