/*
 * Provides the single NativeBridgeCtl, made on the first call.
 */
#include "NativeBridgeCtl.h"

NativeBridgeCtl* NativeBridgeCtl::Inst() {
    static NativeBridgeCtl* instance = new NativeBridgeCtl();
    return instance;
}
