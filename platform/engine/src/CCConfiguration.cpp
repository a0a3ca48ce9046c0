/*
 * Returns one Configuration made on the first call and never deleted.
 */
#include "CCConfiguration.h"

namespace cocos2d {

Configuration* Configuration::getInstance() {
    static Configuration* instance = new Configuration();
    return instance;
}

} // namespace cocos2d
