/*
 * Binds the scene and path-finding types to Lua inside one global block. sceneManager is the chunk
 * scene, with cell-to-world conversion. aiManager runs path searches now or with a completion
 * callback. pathFind is a finder whose path length and points the scripts can read. mapData2D
 * comes with its rect-grid and tile kinds. Every map kind travels as a mapData2D pointer, so
 * downcasts go through mapObject and handle cut-offs go through cutOffMapData on the base's Lua
 * name. Registration hooks aiManager, so maps that the scenes destroy also lose their Lua handles.
 * Tile maps that scripts destroy are handed to aiManager rather than deleted here. Small templates
 * share the count tests and argument reading of the many one-line wrappers.
 */
#include "lua_scene_module.h"

#include "CCLuaEngine.h"
#include "CCNode.h"
#include "CCTexture2D.h"
#include "CheckedSelf.h"
#include "LuaBindingSupport.h"
#include "aiManager.h"
#include "mapData2DRectGrid.h"
#include "mapData2DTile.h"
#include "pathFindAStar.h"
#include "sceneManager.h"
#include "tileSceneManager.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace luabinding;

namespace {

// All six classes live in scene_module. mapData2DRectGrid and mapData2DTile are registered with
// mapData2D as their base.
const BoundClass kSceneManager = clientClass("scene_module", "sceneManager");
const BoundClass kAiManager = clientClass("scene_module", "aiManager");
const BoundClass kMapData2D = clientClass("scene_module", "mapData2D");
const BoundClass kMapData2DRectGrid = clientClass("scene_module", "mapData2DRectGrid");
const BoundClass kPathFind = clientClass("scene_module", "pathFind");
const BoundClass kMapData2DTile = clientClass("scene_module", "mapData2DTile");

// The scripts' handles on a map reach nothing from now on; the map kinds share their base's box.
void cutOffMapData(mapData2D* map) {
    // Also installed as aiManager's map-destroyed callback during registration, so both paths of
    // removing a map clear the same handles.
    cutOffFromLua(map, kMapData2D.luaName());
}

// Map objects reach Lua as mapData2D pointers, whatever their kind.
template <class T> T* mapObject(const Call& call) {
    // static_cast does no run-time check, so T must be the real kind of the map behind the handle.
    return static_cast<T*>(call.object<mapData2D>());
}

// Reads count signed 32-bit integers from index first on.
bool toInts(lua_State* L, int first, int count, int* values) {
    // Stops at the first failed conversion and leaves the later values unset; every caller rejects
    // the call when this returns false.
    for (int i = 0; i < count; ++i) {
        if (!luaval_to_int32(L, first + i, &values[i]))
            return false;
    }
    return true;
}

// The arguments of a path request: start, goal and the map (nil for none).
struct PathRequest {
    // Start x and y, then goal x and y, read from indexes 2 to 5.
    int coordinates[4];
    mapData2D* map = nullptr;

    bool read(lua_State* L) {
        // The map at index 6 must be a mapData2D handle or nil; nil leaves map null.
        return toInts(L, 2, 4, coordinates) && luaval_to_object<mapData2D>(L, 6, "mapData2D", &map);
    }
};

// FindPath (sx, sy, ex, ey, map) of the manager or of the finder.
template <class T> Reply findPath(Call& call) {
    // Same five-argument form for aiManager and pathFind. FindPath's result is returned as a
    // number.
    if (call.count() != 5)
        return call.wrongCount(5);
    PathRequest request;
    if (!request.read(call.state()))
        return call.invalidArguments();
    const int* c = request.coordinates;
    return call.returnNumber(call.object<T>()->FindPath(c[0], c[1], c[2], c[3], request.map));
}

// Sets key = value in the table on top of the stack. rawset bypasses metamethods, and the table
// stays at -1 afterwards.
void setNumberField(lua_State* L, const char* key, lua_Number value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

// A query (x, y) of a map, giving one number.
template <class T, class R> Reply cellQuery(Call& call, R (T::*query)(int, int)) {
    if (call.count() != 2)
        return call.wrongCount(2);
    // x and y are read as signed int32, and whatever type the query returns is sent to Lua as a
    // number.
    int xy[2];
    if (!toInts(call.state(), 2, 2, xy))
        return call.invalidArguments();
    return call.returnNumber((mapObject<T>(call)->*query)(xy[0], xy[1]));
}

// A setter (x, y, value) of a map; the value keeps its low 8 bits.
template <class T> Reply cellSetter(Call& call, void (T::*setter)(int, int, uint8_t)) {
    if (call.count() != 3)
        return call.wrongCount(3);
    int xy[2];
    uint16_t value = 0;
    // The value is read as uint16 and then cut to its low 8 bits, so 300 becomes 44 and 255 stays
    // 255.
    if (!toInts(call.state(), 2, 2, xy) || !luaval_to_uint16(call.state(), 4, &value))
        return call.invalidArguments();
    (mapObject<T>(call)->*setter)(xy[0], xy[1], static_cast<uint8_t>(value));
    return call.returnSelf();
}

// A method of a map without arguments giving one number.
template <class T, class Query> Reply mapNumber(Call& call, Query query) {
    if (call.count() != 0)
        return call.wrongCount(0);
    return call.returnNumber((mapObject<T>(call)->*query)());
}

// A static method without arguments giving one number.
Reply staticNumber(Call& call, int value) {
    // The caller computes value before this runs, so the static getter has already been called
    // even when the count turns out wrong.
    if (call.count() != 0)
        return call.wrongStaticCount(0);
    return call.returnNumber(value);
}

// ---- sceneManager

// Obstacle cells of the chunk scene, in world pixels.
constexpr float kCellWidth = 66;
// One cell is 66 by 44 pixels. WorldPos2MapPos and MapPos2WorldPos both use these two constants,
// so they stay inverses of each other.
constexpr float kCellHeight = 44;

// A quotient truncated toward zero as a cell number; NaN gives 0 and magnitudes beyond 32 bits
// stop at the limits, so no float reaches an integer it does not fit.
lua_Number cellNumber(float quotient) {
    // The negated comparison also catches NaN, which fails every comparison. For example, 3e9
    // gives INT32_MAX, -3e9 gives INT32_MIN and -2.7 gives -2.
    if (!(std::fabs(quotient) < 2147483648.0f))
        return std::isnan(quotient) ? 0 : (quotient < 0 ? INT32_MIN : INT32_MAX);
    return static_cast<int32_t>(quotient);
}

// A method of the scene taking least to most arguments. The count is tested before self, so a
// call with a dot instead of a colon gives the wrong-count error; a wrong count names the most.
template <class Body>
int sceneMethod(lua_State* L, const char* bindingName, int least, int most, Body&& body) {
    // body and the two counts are captured by reference and used only during this bind call.
    return bind(L, kSceneManager, bindingName, [&](Call& call) {
        if (call.count() < least || call.count() > most)
            return call.wrongCount(most);
        // A null from checkedSelf ends the call with invalidSelf before body runs, so body always
        // gets a non-null scene.
        sceneManager* scene = checkedSelf<sceneManager>(call);
        if (scene == nullptr)
            return invalidSelf(call);
        return body(call, scene);
    });
}

template <class Body>
int sceneMethod(lua_State* L, const char* bindingName, int count, Body&& body) {
    // Exact-count form: least and most are both count.
    return sceneMethod(L, bindingName, count, count, std::forward<Body>(body));
}

int lua_mmorpg_scene_module_sceneManager_Tick(lua_State* L) {
    return sceneMethod(L, __func__, 2, [L](Call& call, sceneManager* scene) {
        double frameTime = 0;
        cocos2d::Node* node = nullptr;
        if (!luaval_to_number(L, 2, &frameTime) ||
            !luaval_to_object<cocos2d::Node>(L, 3, "cc.Node", &node))
            return call.invalidArguments();
        scene->Tick(node);
        return call.returnSelf();
    });
}

int lua_mmorpg_scene_module_sceneManager_LoadMap(lua_State* L) {
    // Takes a folder, a grid file and a low-detail name as strings, then width and height as
    // unsigned 32-bit values. LoadMap's result is returned as a number.
    return sceneMethod(L, __func__, 5, [L](Call& call, sceneManager* scene) {
        std::string folder;
        std::string gridFile;
        std::string lowDetailName;
        unsigned width = 0;
        unsigned height = 0;
        if (!luaval_to_std_string(L, 2, &folder) || !luaval_to_std_string(L, 3, &gridFile) ||
            !luaval_to_std_string(L, 4, &lowDetailName) || !luaval_to_uint32(L, 5, &width) ||
            !luaval_to_uint32(L, 6, &height))
            return call.invalidArguments();
        return call.returnNumber(scene->LoadMap(folder, gridFile, lowDetailName, width, height));
    });
}

int lua_mmorpg_scene_module_sceneManager_SetMapNode(lua_State* L) {
    return sceneMethod(L, __func__, 1, [L](Call& call, sceneManager* scene) {
        cocos2d::Node* node = nullptr;
        if (!luaval_to_object<cocos2d::Node>(L, 2, "cc.Node", &node))
            return call.invalidArguments();
        scene->SetMapNode(node);
        return call.returnSelf();
    });
}

int lua_mmorpg_scene_module_sceneManager_WorldPos2MapPos(lua_State* L) {
    // Uses no scene state. Column is world x / 66 and row is world y / -44, both truncated toward
    // zero, so rows count down the negative y axis. For example, (100, -50) gives column 1, row 1,
    // and (-10, 0) gives column 0, row 0.
    return sceneMethod(L, __func__, 1, [L](Call& call, sceneManager*) {
        cocos2d::Vec2 world;
        if (!luaval_to_vec2(L, 2, &world))
            return call.invalidArguments();
        tolua_pushnumber(L, cellNumber(world.x / kCellWidth));
        tolua_pushnumber(L, cellNumber(world.y / -kCellHeight));
        return call.returnValues(2);
    });
}

int lua_mmorpg_scene_module_sceneManager_GetMapHeightInPixel(lua_State* L) {
    return sceneMethod(L, __func__, 0, [](Call& call, sceneManager* scene) {
        return call.returnNumber(scene->GetMapHeightInPixel());
    });
}

int lua_mmorpg_scene_module_sceneManager_Init(lua_State* L) {
    return sceneMethod(L, __func__, 0, [](Call& call, sceneManager*) { return call.returnSelf(); });
}

int lua_mmorpg_scene_module_sceneManager_Cleanup(lua_State* L) {
    return sceneMethod(L, __func__, 0, [](Call& call, sceneManager* scene) {
        scene->Cleanup();
        return call.returnSelf();
    });
}

int lua_mmorpg_scene_module_sceneManager_MapPos2WorldPos(lua_State* L) {
    // The inverse of WorldPos2MapPos: cell (c, r) starts at (c * 66, -r * 44). With the optional
    // third argument true, half a cell is added, so (2, 3, true) gives (165, -154).
    return sceneMethod(L, __func__, 2, 3, [L](Call& call, sceneManager*) {
        int column = 0;
        int row = 0;
        bool centre = false;
        if (!luaval_to_int32(L, 2, &column) || !luaval_to_int32(L, 3, &row) ||
            (call.count() == 3 && !luaval_to_boolean(L, 4, &centre)))
            return call.invalidArguments();
        // The row is negated as a 64-bit integer: the lowest int has no 32-bit negation.
        cocos2d::Vec2 world(static_cast<float>(column) * kCellWidth,
                            static_cast<float>(-int64_t{row}) * kCellHeight);
        if (centre)
            world += cocos2d::Vec2(kCellWidth / 2, -kCellHeight / 2);
        // Returns one Vec2 value, unlike WorldPos2MapPos, which returns two separate numbers.
        vec2_to_luaval(L, world);
        return call.returnValues(1);
    });
}

int lua_mmorpg_scene_module_sceneManager_GetMapWidthInPixel(lua_State* L) {
    return sceneMethod(L, __func__, 0, [](Call& call, sceneManager* scene) {
        return call.returnNumber(scene->GetMapWidthInPixel());
    });
}

int lua_mmorpg_scene_module_sceneManager_GetMapData2DPtr(lua_State* L) {
    return sceneMethod(L, __func__, 0, [](Call& call, sceneManager* scene) {
        // Handed out as a mapData2D handle, the same identity that cutOffMapData clears.
        return call.returnObject<mapData2D>(scene->GetMapData2DPtr(), kMapData2D.luaName());
    });
}

int lua_mmorpg_scene_module_sceneManager_LoadLDMap(lua_State* L) {
    return sceneMethod(L, __func__, 2, [L](Call& call, sceneManager* scene) {
        std::string name;
        cocos2d::Texture2D* texture = nullptr;
        if (!luaval_to_std_string(L, 2, &name) ||
            !luaval_to_object<cocos2d::Texture2D>(L, 3, "cc.Texture2D", &texture))
            return call.invalidArguments();
        scene->LoadLDMap(name, texture);
        return call.returnSelf();
    });
}

// Does not go through sceneMethod: a static call has no self to check.
int lua_mmorpg_scene_module_sceneManager_Inst(lua_State* L) {
    return bind(L, kSceneManager, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(sceneManager::Inst(), kSceneManager.luaName());
    });
}

int lua_mmorpg_scene_module_sceneManager_SetViewCenterOffset(lua_State* L) {
    return sceneMethod(L, __func__, 2, [L](Call& call, sceneManager* scene) {
        float x = 0;
        float y = 0;
        if (!luaval_to_number(L, 2, &x) || !luaval_to_number(L, 3, &y))
            return call.invalidArguments();
        scene->SetViewCenterOffset(x, y);
        return call.returnSelf();
    });
}

// ---- aiManager

int lua_mmorpg_scene_module_aiManager_Inst(lua_State* L) {
    return bind(L, kAiManager, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        return call.returnObject(aiManager::Inst(), kAiManager.luaName());
    });
}

int lua_mmorpg_scene_module_aiManager_Tick(lua_State* L) {
    return bind(L, kAiManager, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        double dt = 0;
        if (!luaval_to_number(L, 2, &dt))
            return call.invalidArguments();
        return call.returnSelf();
    });
}

int lua_mmorpg_scene_module_aiManager_FindPath(lua_State* L) {
    // Shares findPath with pathFind, so both classes take the same five arguments and return a
    // number.
    return bind(L, kAiManager, __func__, findPath<aiManager>);
}

// Six arguments: the five of FindPath, then at index 7 the Lua function that done calls.
int lua_mmorpg_scene_module_aiManager_FindPathAsync(lua_State* L) {
    return bind(L, kAiManager, __func__, [L](Call& call) {
        if (call.count() != 6)
            return call.wrongCount(6);
        PathRequest request;
        if (!request.read(L))
            return call.invalidArguments();
        // The handler id is made only after the request has been read, and done releases it, so a
        // rejected call leaves no id behind.
        const int handler = toluafix_ref_function(L, 7, 0);
        // One call, on the stack current at that time, then the id is released.
        auto done = [handler] {
            cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
            // The handler gets no arguments; scripts read the result from the manager's pathFind.
            engine->getLuaStack()->executeFunctionByHandler(handler, 0);
            engine->removeScriptHandler(handler);
        };
        const int* c = request.coordinates;
        // A busy manager runs done at once, which empties the Lua stack: push only afterwards.
        return call.returnNumber(
            call.object<aiManager>()->FindPathAsync(c[0], c[1], c[2], c[3], request.map, done));
    });
}

int lua_mmorpg_scene_module_aiManager_GetPathFind(lua_State* L) {
    return bind(L, kAiManager, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The finder is returned as a pathFind handle, whose GetPathLength and GetPathPoints read
        // its results.
        return call.returnObject<pathFind>(call.object<aiManager>()->GetPathFind(),
                                           kPathFind.luaName());
    });
}

// ---- pathFind

int lua_mmorpg_scene_module_pathFind_FindPath(lua_State* L) {
    return bind(L, kPathFind, __func__, findPath<pathFind>);
}

int lua_mmorpg_scene_module_pathFind_GetPathLength(lua_State* L) {
    return bind(L, kPathFind, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        return call.returnNumber(call.object<pathFind>()->GetPathLength());
    });
}

int lua_mmorpg_scene_module_pathFind_GetPathPoints(lua_State* L) {
    return bind(L, kPathFind, __func__, [L](Call& call) {
        if (call.count() != 0)
            return call.wrongCount(0);
        // The pointer from GetPathPoints is dereferenced at once. The result is an array table {{x
        // = .., y = ..}, ...} indexed from 1.
        const std::vector<pathFind::Point>& points = *call.object<pathFind>()->GetPathPoints();
        // The array part is sized to the point count; each point table gets two hash slots.
        lua_createtable(L, static_cast<int>(points.size()), 0);
        for (size_t i = 0; i < points.size(); ++i) {
            lua_createtable(L, 0, 2);
            setNumberField(L, "x", points[i].x);
            setNumberField(L, "y", points[i].y);
            // Point i goes to Lua index i + 1. Once the point table is pushed, the outer table is
            // at -2.
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return call.returnValues(1);
    });
}

// ---- mapData2D

int lua_mmorpg_scene_module_mapData2D_isObstacle(lua_State* L) {
    // isObstacle and isCover take signed x, y and return a number, not a boolean.
    return bind(L, kMapData2D, __func__,
                [](Call& call) { return cellQuery(call, &mapData2D::isObstacle); });
}

int lua_mmorpg_scene_module_mapData2D_isCover(lua_State* L) {
    return bind(L, kMapData2D, __func__,
                [](Call& call) { return cellQuery(call, &mapData2D::isCover); });
}

int lua_mmorpg_scene_module_mapData2D_getMapDataRows(lua_State* L) {
    return bind(L, kMapData2D, __func__,
                [](Call& call) { return mapNumber<mapData2D>(call, &mapData2D::getMapDataRows); });
}

int lua_mmorpg_scene_module_mapData2D_getMapDataCols(lua_State* L) {
    return bind(L, kMapData2D, __func__,
                [](Call& call) { return mapNumber<mapData2D>(call, &mapData2D::getMapDataCols); });
}

// ---- mapData2DRectGrid

int lua_mmorpg_scene_module_mapData2DRectGrid_setObstacle(lua_State* L) {
    return bind(L, kMapData2DRectGrid, __func__,
                [](Call& call) { return cellSetter(call, &mapData2DRectGrid::setObstacle); });
}

int lua_mmorpg_scene_module_mapData2DRectGrid_setCover(lua_State* L) {
    return bind(L, kMapData2DRectGrid, __func__,
                [](Call& call) { return cellSetter(call, &mapData2DRectGrid::setCover); });
}

// Static, so scripts call it with a dot and no instance is read.
int lua_mmorpg_scene_module_mapData2DRectGrid_getUnitMapDataWidth(lua_State* L) {
    return bind(L, kMapData2DRectGrid, __func__, [](Call& call) {
        return staticNumber(call, mapData2DRectGrid::getUnitMapDataWidth());
    });
}

int lua_mmorpg_scene_module_mapData2DRectGrid_getUnitMapDataHeight(lua_State* L) {
    return bind(L, kMapData2DRectGrid, __func__, [](Call& call) {
        return staticNumber(call, mapData2DRectGrid::getUnitMapDataHeight());
    });
}

// ---- mapData2DTile

int lua_mmorpg_scene_module_mapData2DTile_Create(lua_State* L) {
    return bind(L, kMapData2DTile, __func__, [](Call& call) {
        if (call.count() != 0)
            return call.wrongStaticCount(0);
        // Pushed as a mapData2D pointer under the tile class's name, so mapObject and
        // cutOffMapData see the same object identity.
        return call.returnObject<mapData2D>(mapData2DTile::Create(), kMapData2DTile.luaName());
    });
}

int lua_mmorpg_scene_module_mapData2DTile_Destroy(lua_State* L) {
    return bind(L, kMapData2DTile, __func__, [L](Call& call) {
        // Static entry taking the map as its single argument at index 2.
        if (call.count() != 1)
            return call.wrongStaticCount(1);
        mapData2D* map = nullptr;
        // When the conversion succeeds with a null map, nothing is destroyed and false is
        // returned.
        if (!luaval_to_live_object<mapData2D>(L, 2, kMapData2DTile.luaName(), &map))
            return call.invalidArguments();
        // The tile scene's map is the scene's to destroy: it goes on drawing and finding from it.
        if (map != nullptr && map == tileSceneManager::Inst()->GetMapData2DPtr())
            return call.invalidArguments();
        // A map that an asynchronous search still reads goes once the search is done; the
        // scripts' handles reach nothing from now on.
        if (map != nullptr) {
            // The cut-off comes before DestroyMapData, so even a map that is freed at once leaves
            // no handle pointing at it.
            cutOffMapData(map);
            aiManager::Inst()->DestroyMapData(map);
        }
        // true only when a map was handed to aiManager.
        return call.returnBoolean(map != nullptr);
    });
}

int lua_mmorpg_scene_module_mapData2DTile_LoadData(lua_State* L) {
    return bind(L, kMapData2DTile, __func__, [L](Call& call) {
        if (call.count() != 1)
            return call.wrongCount(1);
        std::string path;
        if (!luaval_to_std_string(L, 2, &path))
            return call.invalidArguments();
        // The path is passed as a C string that is valid while LoadData runs, and its result is
        // returned as a boolean.
        return call.returnBoolean(mapObject<mapData2DTile>(call)->LoadData(path.c_str()));
    });
}

int lua_mmorpg_scene_module_mapData2DTile_getVersion(lua_State* L) {
    return bind(L, kMapData2DTile, __func__, [](Call& call) {
        // The version also decides whether GetTileInfo fills its two area fields.
        return mapNumber<mapData2DTile>(call, &mapData2DTile::getVersion);
    });
}

// The cell at unsigned (x, y), with the checks of both tile-info methods; push gives the
// number of values it pushed.
template <class Push> Reply tileInfo(Call& call, Push push) {
    if (call.count() != 2)
        return call.wrongCount(2);
    unsigned x = 0;
    unsigned y = 0;
    if (!luaval_to_uint32(call.state(), 2, &x) || !luaval_to_uint32(call.state(), 3, &y))
        return call.invalidArguments();
    mapData2DTile* map = mapObject<mapData2DTile>(call);
    // A null cell gives a single nil, and push is not called.
    const TileInfo* cell = map->GetTileInfo(x, y);
    if (cell == nullptr) {
        lua_pushnil(call.state());
        return call.returnValues(1);
    }
    // push leaves its values on the stack and returns how many it pushed, so one helper serves
    // both the table form and the eleven-value form.
    return call.returnValues(push(*map, *cell));
}

int lua_mmorpg_scene_module_mapData2DTile_GetTileInfo(lua_State* L) {
    return bind(L, kMapData2DTile, __func__, [L](Call& call) {
        return tileInfo(call, [L](mapData2DTile& map, const TileInfo& cell) {
            // The table has the area bytes of version 2 maps only.
            const bool areas = map.getVersion() == 2;
            // Eleven hash slots, one for each field set below.
            lua_createtable(L, 0, 11);
            setNumberField(L, "BkImg", cell.BkImg);
            setNumberField(L, "MidImg", cell.MidImg);
            setNumberField(L, "FrImg", cell.FrImg);
            setNumberField(L, "DoorIndex", cell.DoorIndex);
            setNumberField(L, "DoorOffset", cell.DoorOffset);
            setNumberField(L, "AniFrame", cell.AniFrame);
            setNumberField(L, "AniTick", cell.AniTick);
            setNumberField(L, "Area", cell.Area);
            setNumberField(L, "Light", cell.Light);
            // Maps of other versions get 0 here rather than a missing key, so the table always has
            // all eleven fields.
            setNumberField(L, "TilesArea", areas ? cell.TilesArea : 0);
            setNumberField(L, "SmTilesArea", areas ? cell.SmTilesArea : 0);
            return 1;
        });
    });
}

int lua_mmorpg_scene_module_mapData2DTile_GetTileInfoEx(lua_State* L) {
    return bind(L, kMapData2DTile, __func__, [L](Call& call) {
        return tileInfo(call, [L](mapData2DTile& map, const TileInfo& cell) {
            // Eleven values in the same order as the GetTileInfo table. The two area values come
            // from the map's getters rather than the cell fields, and there is no version test
            // here.
            const unsigned values[] = {cell.BkImg,
                                       cell.MidImg,
                                       cell.FrImg,
                                       cell.DoorIndex,
                                       cell.DoorOffset,
                                       cell.AniFrame,
                                       cell.AniTick,
                                       cell.Area,
                                       cell.Light,
                                       map.GetTilesArea(&cell),
                                       map.GetSmTilesArea(&cell)};
            for (unsigned value : values)
                tolua_pushnumber(L, value);
            // The number of values pushed: 11.
            return static_cast<int>(std::size(values));
        });
    });
}

// The single-field getters take signed x, y through cellQuery, while GetTileInfo and GetTileInfoEx
// take unsigned coordinates.
int lua_mmorpg_scene_module_mapData2DTile_GetBkImgIdx(lua_State* L) {
    return bind(L, kMapData2DTile, __func__,
                [](Call& call) { return cellQuery(call, &mapData2DTile::GetBkImgIdx); });
}

int lua_mmorpg_scene_module_mapData2DTile_GetMidImgIdx(lua_State* L) {
    return bind(L, kMapData2DTile, __func__,
                [](Call& call) { return cellQuery(call, &mapData2DTile::GetMidImgIdx); });
}

int lua_mmorpg_scene_module_mapData2DTile_GetFrImgIdx(lua_State* L) {
    return bind(L, kMapData2DTile, __func__,
                [](Call& call) { return cellQuery(call, &mapData2DTile::GetFrImgIdx); });
}

int lua_mmorpg_scene_module_mapData2DTile_GetDoorIndex(lua_State* L) {
    return bind(L, kMapData2DTile, __func__,
                [](Call& call) { return cellQuery(call, &mapData2DTile::GetDoorIndex); });
}

int lua_mmorpg_scene_module_mapData2DTile_GetDoorOffset(lua_State* L) {
    return bind(L, kMapData2DTile, __func__,
                [](Call& call) { return cellQuery(call, &mapData2DTile::GetDoorOffset); });
}

int lua_mmorpg_scene_module_mapData2DTile_GetAniFrame(lua_State* L) {
    return bind(L, kMapData2DTile, __func__,
                [](Call& call) { return cellQuery(call, &mapData2DTile::GetAniFrame); });
}

int lua_mmorpg_scene_module_mapData2DTile_GetAniTick(lua_State* L) {
    return bind(L, kMapData2DTile, __func__,
                [](Call& call) { return cellQuery(call, &mapData2DTile::GetAniTick); });
}

int lua_mmorpg_scene_module_mapData2DTile_GetObjArea(lua_State* L) {
    return bind(L, kMapData2DTile, __func__,
                [](Call& call) { return cellQuery(call, &mapData2DTile::GetObjArea); });
}

int lua_mmorpg_scene_module_mapData2DTile_GetLight(lua_State* L) {
    return bind(L, kMapData2DTile, __func__,
                [](Call& call) { return cellQuery(call, &mapData2DTile::GetLight); });
}

int lua_mmorpg_scene_module_mapData2DTile_GetTilesArea(lua_State* L) {
    return bind(L, kMapData2DTile, __func__,
                [](Call& call) { return cellQuery(call, &mapData2DTile::GetTilesArea); });
}

int lua_mmorpg_scene_module_mapData2DTile_GetSmTilesArea(lua_State* L) {
    return bind(L, kMapData2DTile, __func__,
                [](Call& call) { return cellQuery(call, &mapData2DTile::GetSmTilesArea); });
}

// The tile setters share cellSetter: they take (x, y, value), cut the value to 8 bits and return
// self.
int lua_mmorpg_scene_module_mapData2DTile_setObstacle(lua_State* L) {
    return bind(L, kMapData2DTile, __func__,
                [](Call& call) { return cellSetter(call, &mapData2DTile::setObstacle); });
}

int lua_mmorpg_scene_module_mapData2DTile_setDoorOffset(lua_State* L) {
    return bind(L, kMapData2DTile, __func__,
                [](Call& call) { return cellSetter(call, &mapData2DTile::setDoorOffset); });
}

int lua_mmorpg_scene_module_mapData2DTile_setCover(lua_State* L) {
    return bind(L, kMapData2DTile, __func__,
                [](Call& call) { return cellSetter(call, &mapData2DTile::setCover); });
}

} // namespace

int register_all_mmorpg_scene_module(lua_State* L) {
    // Maps that the scenes destroy may still be held by the scripts.
    aiManager::Inst()->SetMapDataDestroyedFunc(cutOffMapData);
    // All six classes are registered between beginGlobalBlock and endGlobalBlock, and mapData2D is
    // registered before both of its subclasses.
    beginGlobalBlock(L);
    registerClass<sceneManager>(
        L, kSceneManager, "",
        {{"Tick", lua_mmorpg_scene_module_sceneManager_Tick},
         {"LoadMap", lua_mmorpg_scene_module_sceneManager_LoadMap},
         {"SetMapNode", lua_mmorpg_scene_module_sceneManager_SetMapNode},
         {"WorldPos2MapPos", lua_mmorpg_scene_module_sceneManager_WorldPos2MapPos},
         {"GetMapHeightInPixel", lua_mmorpg_scene_module_sceneManager_GetMapHeightInPixel},
         {"Init", lua_mmorpg_scene_module_sceneManager_Init},
         {"Cleanup", lua_mmorpg_scene_module_sceneManager_Cleanup},
         {"MapPos2WorldPos", lua_mmorpg_scene_module_sceneManager_MapPos2WorldPos},
         {"GetMapWidthInPixel", lua_mmorpg_scene_module_sceneManager_GetMapWidthInPixel},
         {"GetMapData2DPtr", lua_mmorpg_scene_module_sceneManager_GetMapData2DPtr},
         {"LoadLDMap", lua_mmorpg_scene_module_sceneManager_LoadLDMap},
         {"Inst", lua_mmorpg_scene_module_sceneManager_Inst, MethodKind::Static},
         {"SetViewCenterOffset", lua_mmorpg_scene_module_sceneManager_SetViewCenterOffset}});
    registerClass<aiManager>(L, kAiManager, "",
                             {{"Inst", lua_mmorpg_scene_module_aiManager_Inst, MethodKind::Static},
                              {"Tick", lua_mmorpg_scene_module_aiManager_Tick, MethodKind::Static},
                              {"FindPath", lua_mmorpg_scene_module_aiManager_FindPath},
                              {"FindPathAsync", lua_mmorpg_scene_module_aiManager_FindPathAsync},
                              {"GetPathFind", lua_mmorpg_scene_module_aiManager_GetPathFind}});
    registerClass<mapData2D>(
        L, kMapData2D, "",
        {{"isObstacle", lua_mmorpg_scene_module_mapData2D_isObstacle},
         {"isCover", lua_mmorpg_scene_module_mapData2D_isCover},
         {"getMapDataRows", lua_mmorpg_scene_module_mapData2D_getMapDataRows},
         {"getMapDataCols", lua_mmorpg_scene_module_mapData2D_getMapDataCols}});
    registerClass<mapData2DRectGrid>(
        L, kMapData2DRectGrid, "mapData2D",
        {{"setObstacle", lua_mmorpg_scene_module_mapData2DRectGrid_setObstacle},
         {"setCover", lua_mmorpg_scene_module_mapData2DRectGrid_setCover},
         {"getUnitMapDataWidth", lua_mmorpg_scene_module_mapData2DRectGrid_getUnitMapDataWidth,
          MethodKind::Static},
         {"getUnitMapDataHeight", lua_mmorpg_scene_module_mapData2DRectGrid_getUnitMapDataHeight,
          MethodKind::Static}});
    registerClass<pathFind>(L, kPathFind, "",
                            {{"FindPath", lua_mmorpg_scene_module_pathFind_FindPath},
                             {"GetPathLength", lua_mmorpg_scene_module_pathFind_GetPathLength},
                             {"GetPathPoints", lua_mmorpg_scene_module_pathFind_GetPathPoints}});
    registerClass<mapData2DTile>(
        L, kMapData2DTile, "mapData2D",
        {{"Create", lua_mmorpg_scene_module_mapData2DTile_Create, MethodKind::Static},
         {"Destroy", lua_mmorpg_scene_module_mapData2DTile_Destroy, MethodKind::Static},
         {"LoadData", lua_mmorpg_scene_module_mapData2DTile_LoadData},
         {"getVersion", lua_mmorpg_scene_module_mapData2DTile_getVersion},
         {"GetTileInfo", lua_mmorpg_scene_module_mapData2DTile_GetTileInfo},
         {"GetTileInfoEx", lua_mmorpg_scene_module_mapData2DTile_GetTileInfoEx},
         {"GetBkImgIdx", lua_mmorpg_scene_module_mapData2DTile_GetBkImgIdx},
         {"GetMidImgIdx", lua_mmorpg_scene_module_mapData2DTile_GetMidImgIdx},
         {"GetFrImgIdx", lua_mmorpg_scene_module_mapData2DTile_GetFrImgIdx},
         {"GetDoorIndex", lua_mmorpg_scene_module_mapData2DTile_GetDoorIndex},
         {"GetDoorOffset", lua_mmorpg_scene_module_mapData2DTile_GetDoorOffset},
         {"GetAniFrame", lua_mmorpg_scene_module_mapData2DTile_GetAniFrame},
         {"GetAniTick", lua_mmorpg_scene_module_mapData2DTile_GetAniTick},
         {"GetObjArea", lua_mmorpg_scene_module_mapData2DTile_GetObjArea},
         {"GetLight", lua_mmorpg_scene_module_mapData2DTile_GetLight},
         {"GetTilesArea", lua_mmorpg_scene_module_mapData2DTile_GetTilesArea},
         {"GetSmTilesArea", lua_mmorpg_scene_module_mapData2DTile_GetSmTilesArea},
         {"setObstacle", lua_mmorpg_scene_module_mapData2DTile_setObstacle},
         {"setDoorOffset", lua_mmorpg_scene_module_mapData2DTile_setDoorOffset},
         {"setCover", lua_mmorpg_scene_module_mapData2DTile_setCover}});
    endGlobalBlock(L);
    return 1;
}
