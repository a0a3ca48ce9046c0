/*
 * Makes the one settings record on first use, registers it with netClient as a holder when it is
 * built, and drops its client pointer when that client is forgotten.
 */
#include "gameEnviroment.h"

#include "netClient.h"

namespace {
gameEnviroment* s_instance = nullptr;
}

gameEnviroment* gameEnviroment::Inst() {
    if (s_instance == nullptr)
        s_instance = new gameEnviroment();
    return s_instance;
}

void gameEnviroment::ResetInst() {
    if (s_instance != nullptr)
        static_cast<gameEnviromentValues&>(*s_instance) = gameEnviromentValues();
}

gameEnviroment::gameEnviroment() {
    netClient::AddHolder(this);
}

void gameEnviroment::ForgetNetClient(netClient* client) {
    if (NetClient == client)
        NetClient = nullptr;
}
