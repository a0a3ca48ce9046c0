/*
 * Keeps one lazily created manager holding the current script engine pointer. Setting a different
 * engine clears the old one first, and removing only nulls the pointer without deleting the
 * engine.
 */
#include "CCScriptSupport.h"

namespace cocos2d {

namespace {
ScriptEngineManager* s_instance = nullptr;
}

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (s_instance == nullptr)
        s_instance = new ScriptEngineManager();
    return s_instance;
}

void ScriptEngineManager::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    if (_scriptEngine == engine)
        return;
    removeScriptEngine();
    _scriptEngine = engine;
}

void ScriptEngineManager::removeScriptEngine() {
    _scriptEngine = nullptr;
}

} // namespace cocos2d
