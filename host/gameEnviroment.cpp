#include "gameEnviroment.h"

#include "netClient.h"

gameEnviroment* gameEnviroment::Inst() {
    static gameEnviroment* instance = new gameEnviroment();
    return instance;
}

gameEnviroment::gameEnviroment() {
    netClient::AddHolder(this);
}

void gameEnviroment::ForgetNetClient(netClient* client) {
    if (NetClient == client)
        NetClient = nullptr;
}
