// "launcher_env.json" as the start-up reads it through the file layer, and the handle it gives
// as the close notice reads it.
#include "FuzzHost.h"
#include "Win32BridgeCtl.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::HostHarness& host = fuzzsupport::host();
    host.writeLauncherFile("launcher_env.json",
                           std::string(reinterpret_cast<const char*>(data), size));
    Win32BridgeCtl* bridge = Win32BridgeCtl::Inst();
    bridge->Init();
    bridge->NotifyLauncherClosed();
    return 0;
}
