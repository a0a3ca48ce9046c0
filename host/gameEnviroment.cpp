#include "gameEnviroment.h"

gameEnviroment* gameEnviroment::Inst() {
    static gameEnviroment* instance = new gameEnviroment();
    return instance;
}
