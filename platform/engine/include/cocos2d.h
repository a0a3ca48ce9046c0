/*
 * Gathers the engine's public headers into one include, so client code needs only this header to
 * reach actions, scheduling, nodes, files, fonts and text conversion.
 */
#pragma once

// The engine's public interface, as the client uses it.
#include "CCAction.h"
#include "CCActionInstant.h"
#include "CCActionInterval.h"
#include "CCActionManager.h"
#include "CCApplication.h"
#include "CCAsyncTaskPool.h"
#include "CCConfiguration.h"
#include "CCConsole.h"
#include "CCData.h"
#include "CCDirector.h"
#include "CCEventDispatcher.h"
#include "CCFontAtlas.h"
#include "CCFontAtlasCache.h"
#include "CCFontFreeType.h"
#include "CCFileUtils.h"
#include "CCGLView.h"
#include "CCGeometry.h"
#include "CCNode.h"
#include "CCRef.h"
#include "CCScheduler.h"
#include "CCScriptSupport.h"
#include "CCTTFConfig.h"
#include "ccUTF8.h"

// Lets client code write USING_NS_CC; to bring the cocos2d namespace into scope.
#define USING_NS_CC using namespace cocos2d
