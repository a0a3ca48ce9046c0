#include "lua_scene_module.h"

#include "CCLuaEngine.h"
#include "LuaBindingSupport.h"
#include "aiManager.h"
#include "mapData2DRectGrid.h"
#include "mapData2DTile.h"
#include "pathFindAStar.h"

#include <iterator>
#include <string>
#include <vector>

using namespace luabinding;

namespace {

// Map objects reach Lua as mapData2D pointers, whatever their kind.
mapData2D* mapSelf(lua_State* L) {
    return self<mapData2D>(L);
}

template <class T> T* mapSelfAs(lua_State* L) {
    return static_cast<T*>(mapSelf(L));
}

void pushMap(lua_State* L, mapData2D* map, const char* luaName) {
    pushObject<mapData2D>(L, map, luaName);
}

// Reads count signed 32-bit integers from index first on.
bool toInts(lua_State* L, int first, int count, int* values) {
    for (int i = 0; i < count; ++i) {
        if (!luaval_to_int32(L, first + i, &values[i]))
            return false;
    }
    return true;
}

// The arguments of a path request: start, goal and the map (nil for none).
struct PathRequest {
    int coordinates[4];
    mapData2D* map = nullptr;

    bool read(lua_State* L) {
        return toInts(L, 2, 4, coordinates) && luaval_to_object<mapData2D>(L, 6, "mapData2D", &map);
    }
};

// FindPath (sx, sy, ex, ey, map) of the manager or of the finder.
template <class T> int findPath(lua_State* L, const char* luaName, const char* bindingName) {
    return run(L, [=] {
        if (argumentCount(L) != 5)
            return Result::wrongCount(luaName, argumentCount(L), 5);
        PathRequest request;
        if (!request.read(L))
            return Result::invalidArguments(bindingName);
        const int* c = request.coordinates;
        tolua_pushnumber(L, self<T>(L)->FindPath(c[0], c[1], c[2], c[3], request.map));
        return Result::values(1);
    });
}

void setNumberField(lua_State* L, const char* key, lua_Number value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

// A query (x, y) of a map, giving one number.
template <class T, class R>
int cellQuery(lua_State* L, const char* luaName, const char* bindingName, R (T::*query)(int, int)) {
    return run(L, [=] {
        if (argumentCount(L) != 2)
            return Result::wrongCount(luaName, argumentCount(L), 2);
        int xy[2];
        if (!toInts(L, 2, 2, xy))
            return Result::invalidArguments(bindingName);
        tolua_pushnumber(L, (mapSelfAs<T>(L)->*query)(xy[0], xy[1]));
        return Result::values(1);
    });
}

// A setter (x, y, value) of a map; the value keeps its low 8 bits.
template <class T>
int cellSetter(lua_State* L, const char* luaName, const char* bindingName,
               void (T::*setter)(int, int, uint8_t)) {
    return run(L, [=] {
        if (argumentCount(L) != 3)
            return Result::wrongCount(luaName, argumentCount(L), 3);
        int xy[2];
        uint16_t value = 0;
        if (!toInts(L, 2, 2, xy) || !luaval_to_uint16(L, 4, &value))
            return Result::invalidArguments(bindingName);
        (mapSelfAs<T>(L)->*setter)(xy[0], xy[1], static_cast<uint8_t>(value));
        return Result::self();
    });
}

// A method without arguments giving one number.
template <class Query> int numberQuery(lua_State* L, const char* luaName, Query query) {
    return run(L, [=] {
        if (argumentCount(L) != 0)
            return Result::wrongCount(luaName, argumentCount(L), 0);
        tolua_pushnumber(L, query());
        return Result::values(1);
    });
}

// A static method without arguments giving one number.
int staticNumber(lua_State* L, const char* luaName, int value) {
    return run(L, [=] {
        if (argumentCount(L) != 0)
            return Result::wrongCountStatic(luaName, argumentCount(L), 0);
        tolua_pushnumber(L, value);
        return Result::values(1);
    });
}

// aiManager

int lua_mmorpg_scene_module_aiManager_Inst(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCountStatic("aiManager:Inst", argumentCount(L), 0);
        pushObject(L, aiManager::Inst(), "aiManager");
        return Result::values(1);
    });
}

int lua_mmorpg_scene_module_aiManager_Tick(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 1)
            return Result::wrongCount("aiManager:Tick", argumentCount(L), 1);
        double dt = 0;
        if (!luaval_to_number(L, 2, &dt))
            return Result::invalidArguments("lua_mmorpg_scene_module_aiManager_Tick");
        return Result::self();
    });
}

int lua_mmorpg_scene_module_aiManager_FindPath(lua_State* L) {
    return findPath<aiManager>(L, "aiManager:FindPath",
                               "lua_mmorpg_scene_module_aiManager_FindPath");
}

int lua_mmorpg_scene_module_aiManager_FindPathAsync(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 6)
            return Result::wrongCount("aiManager:FindPathAsync", argumentCount(L), 6);
        PathRequest request;
        if (!request.read(L))
            return Result::invalidArguments("lua_mmorpg_scene_module_aiManager_FindPathAsync");
        const int handler = toluafix_ref_function(L, 7, 0);
        // One call, on the stack current at that time, then the id is released.
        auto done = [handler] {
            cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
            engine->getLuaStack()->executeFunctionByHandler(handler, 0);
            engine->removeScriptHandler(handler);
        };
        const int* c = request.coordinates;
        // A busy manager runs done at once, which empties the Lua stack: push only afterwards.
        const int started =
            self<aiManager>(L)->FindPathAsync(c[0], c[1], c[2], c[3], request.map, done);
        tolua_pushnumber(L, started);
        return Result::values(1);
    });
}

int lua_mmorpg_scene_module_aiManager_GetPathFind(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCount("aiManager:GetPathFind", argumentCount(L), 0);
        pushObject<pathFind>(L, self<aiManager>(L)->GetPathFind(), "pathFind");
        return Result::values(1);
    });
}

// pathFind

int lua_mmorpg_scene_module_pathFind_FindPath(lua_State* L) {
    return findPath<pathFind>(L, "pathFind:FindPath", "lua_mmorpg_scene_module_pathFind_FindPath");
}

int lua_mmorpg_scene_module_pathFind_GetPathLength(lua_State* L) {
    return numberQuery(L, "pathFind:GetPathLength",
                       [L] { return self<pathFind>(L)->GetPathLength(); });
}

int lua_mmorpg_scene_module_pathFind_GetPathPoints(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCount("pathFind:GetPathPoints", argumentCount(L), 0);
        const std::vector<pathFind::Point>& points = *self<pathFind>(L)->GetPathPoints();
        lua_createtable(L, static_cast<int>(points.size()), 0);
        for (size_t i = 0; i < points.size(); ++i) {
            lua_createtable(L, 0, 2);
            setNumberField(L, "x", points[i].x);
            setNumberField(L, "y", points[i].y);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return Result::values(1);
    });
}

// mapData2D

int lua_mmorpg_scene_module_mapData2D_isObstacle(lua_State* L) {
    return cellQuery(L, "mapData2D:isObstacle", "lua_mmorpg_scene_module_mapData2D_isObstacle",
                     &mapData2D::isObstacle);
}

int lua_mmorpg_scene_module_mapData2D_isCover(lua_State* L) {
    return cellQuery(L, "mapData2D:isCover", "lua_mmorpg_scene_module_mapData2D_isCover",
                     &mapData2D::isCover);
}

int lua_mmorpg_scene_module_mapData2D_getMapDataRows(lua_State* L) {
    return numberQuery(L, "mapData2D:getMapDataRows", [L] { return mapSelf(L)->getMapDataRows(); });
}

int lua_mmorpg_scene_module_mapData2D_getMapDataCols(lua_State* L) {
    return numberQuery(L, "mapData2D:getMapDataCols", [L] { return mapSelf(L)->getMapDataCols(); });
}

// mapData2DRectGrid

int lua_mmorpg_scene_module_mapData2DRectGrid_setObstacle(lua_State* L) {
    return cellSetter(L, "mapData2DRectGrid:setObstacle",
                      "lua_mmorpg_scene_module_mapData2DRectGrid_setObstacle",
                      &mapData2DRectGrid::setObstacle);
}

int lua_mmorpg_scene_module_mapData2DRectGrid_setCover(lua_State* L) {
    return cellSetter(L, "mapData2DRectGrid:setCover",
                      "lua_mmorpg_scene_module_mapData2DRectGrid_setCover",
                      &mapData2DRectGrid::setCover);
}

int lua_mmorpg_scene_module_mapData2DRectGrid_getUnitMapDataWidth(lua_State* L) {
    return staticNumber(L, "mapData2DRectGrid:getUnitMapDataWidth",
                        mapData2DRectGrid::getUnitMapDataWidth());
}

int lua_mmorpg_scene_module_mapData2DRectGrid_getUnitMapDataHeight(lua_State* L) {
    return staticNumber(L, "mapData2DRectGrid:getUnitMapDataHeight",
                        mapData2DRectGrid::getUnitMapDataHeight());
}

// mapData2DTile

int lua_mmorpg_scene_module_mapData2DTile_Create(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 0)
            return Result::wrongCountStatic("mapData2DTile:Create", argumentCount(L), 0);
        pushMap(L, mapData2DTile::Create(), "mapData2DTile");
        return Result::values(1);
    });
}

int lua_mmorpg_scene_module_mapData2DTile_Destroy(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 1)
            return Result::wrongCountStatic("mapData2DTile:Destroy", argumentCount(L), 1);
        mapData2D* map = nullptr;
        if (!luaval_to_object<mapData2D>(L, 2, "mapData2DTile", &map))
            return Result::invalidArguments("lua_mmorpg_scene_module_mapData2DTile_Destroy");
        // A map that an asynchronous search still reads goes once the search is done.
        if (map != nullptr)
            aiManager::Inst()->DestroyMapData(map);
        tolua_pushboolean(L, map != nullptr);
        return Result::values(1);
    });
}

int lua_mmorpg_scene_module_mapData2DTile_LoadData(lua_State* L) {
    return run(L, [L] {
        if (argumentCount(L) != 1)
            return Result::wrongCount("mapData2DTile:LoadData", argumentCount(L), 1);
        std::string path;
        if (!luaval_to_std_string(L, 2, &path))
            return Result::invalidArguments("lua_mmorpg_scene_module_mapData2DTile_LoadData");
        tolua_pushboolean(L, mapSelfAs<mapData2DTile>(L)->LoadData(path.c_str()));
        return Result::values(1);
    });
}

int lua_mmorpg_scene_module_mapData2DTile_getVersion(lua_State* L) {
    return numberQuery(L, "mapData2DTile:getVersion",
                       [L] { return mapSelfAs<mapData2DTile>(L)->getVersion(); });
}

// The cell at unsigned (x, y), with the checks of both tile-info methods.
template <class Push>
int tileInfo(lua_State* L, const char* luaName, const char* bindingName, Push push) {
    return run(L, [=] {
        if (argumentCount(L) != 2)
            return Result::wrongCount(luaName, argumentCount(L), 2);
        unsigned x = 0;
        unsigned y = 0;
        if (!luaval_to_uint32(L, 2, &x) || !luaval_to_uint32(L, 3, &y))
            return Result::invalidArguments(bindingName);
        mapData2DTile* map = mapSelfAs<mapData2DTile>(L);
        const TileInfo* cell = map->GetTileInfo(x, y);
        if (cell == nullptr) {
            lua_pushnil(L);
            return Result::values(1);
        }
        return Result::values(push(*map, *cell));
    });
}

int lua_mmorpg_scene_module_mapData2DTile_GetTileInfo(lua_State* L) {
    return tileInfo(L, "mapData2DTile:GetTileInfo",
                    "lua_mmorpg_scene_module_mapData2DTile_GetTileInfo",
                    [L](mapData2DTile& map, const TileInfo& cell) {
                        // The table has the area bytes of version 2 maps only.
                        const bool areas = map.getVersion() == 2;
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
                        setNumberField(L, "TilesArea", areas ? cell.TilesArea : 0);
                        setNumberField(L, "SmTilesArea", areas ? cell.SmTilesArea : 0);
                        return 1;
                    });
}

int lua_mmorpg_scene_module_mapData2DTile_GetTileInfoEx(lua_State* L) {
    return tileInfo(L, "mapData2DTile:GetTileInfoEx",
                    "lua_mmorpg_scene_module_mapData2DTile_GetTileInfoEx",
                    [L](mapData2DTile& map, const TileInfo& cell) {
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
                        return static_cast<int>(std::size(values));
                    });
}

#define CELL_QUERY(Method)                                                                         \
    int lua_mmorpg_scene_module_mapData2DTile_##Method(lua_State* L) {                             \
        return cellQuery(L, "mapData2DTile:" #Method,                                              \
                         "lua_mmorpg_scene_module_mapData2DTile_" #Method,                         \
                         &mapData2DTile::Method);                                                  \
    }

CELL_QUERY(GetBkImgIdx)
CELL_QUERY(GetMidImgIdx)
CELL_QUERY(GetFrImgIdx)
CELL_QUERY(GetDoorIndex)
CELL_QUERY(GetDoorOffset)
CELL_QUERY(GetAniFrame)
CELL_QUERY(GetAniTick)
CELL_QUERY(GetObjArea)
CELL_QUERY(GetLight)
CELL_QUERY(GetTilesArea)
CELL_QUERY(GetSmTilesArea)

#undef CELL_QUERY

int lua_mmorpg_scene_module_mapData2DTile_setObstacle(lua_State* L) {
    return cellSetter(L, "mapData2DTile:setObstacle",
                      "lua_mmorpg_scene_module_mapData2DTile_setObstacle",
                      &mapData2DTile::setObstacle);
}

int lua_mmorpg_scene_module_mapData2DTile_setDoorOffset(lua_State* L) {
    return cellSetter(L, "mapData2DTile:setDoorOffset",
                      "lua_mmorpg_scene_module_mapData2DTile_setDoorOffset",
                      &mapData2DTile::setDoorOffset);
}

int lua_mmorpg_scene_module_mapData2DTile_setCover(lua_State* L) {
    return cellSetter(L, "mapData2DTile:setCover", "lua_mmorpg_scene_module_mapData2DTile_setCover",
                      &mapData2DTile::setCover);
}

} // namespace

int register_all_mmorpg_scene_module(lua_State* L) {
    beginGlobalBlock(L);
    registerClass<aiManager>(L, "aiManager", "",
                             {{"Inst", lua_mmorpg_scene_module_aiManager_Inst},
                              {"Tick", lua_mmorpg_scene_module_aiManager_Tick},
                              {"FindPath", lua_mmorpg_scene_module_aiManager_FindPath},
                              {"FindPathAsync", lua_mmorpg_scene_module_aiManager_FindPathAsync},
                              {"GetPathFind", lua_mmorpg_scene_module_aiManager_GetPathFind}});
    registerClass<mapData2D>(
        L, "mapData2D", "",
        {{"isObstacle", lua_mmorpg_scene_module_mapData2D_isObstacle},
         {"isCover", lua_mmorpg_scene_module_mapData2D_isCover},
         {"getMapDataRows", lua_mmorpg_scene_module_mapData2D_getMapDataRows},
         {"getMapDataCols", lua_mmorpg_scene_module_mapData2D_getMapDataCols}});
    registerClass<mapData2DRectGrid>(
        L, "mapData2DRectGrid", "mapData2D",
        {{"setObstacle", lua_mmorpg_scene_module_mapData2DRectGrid_setObstacle},
         {"setCover", lua_mmorpg_scene_module_mapData2DRectGrid_setCover},
         {"getUnitMapDataWidth", lua_mmorpg_scene_module_mapData2DRectGrid_getUnitMapDataWidth},
         {"getUnitMapDataHeight", lua_mmorpg_scene_module_mapData2DRectGrid_getUnitMapDataHeight}});
    registerClass<pathFind>(L, "pathFind", "",
                            {{"FindPath", lua_mmorpg_scene_module_pathFind_FindPath},
                             {"GetPathLength", lua_mmorpg_scene_module_pathFind_GetPathLength},
                             {"GetPathPoints", lua_mmorpg_scene_module_pathFind_GetPathPoints}});
    registerClass<mapData2DTile>(
        L, "mapData2DTile", "mapData2D",
        {{"Create", lua_mmorpg_scene_module_mapData2DTile_Create},
         {"Destroy", lua_mmorpg_scene_module_mapData2DTile_Destroy},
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
