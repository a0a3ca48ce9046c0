-- Stage "tiles": the town, a tile map of three layers that the tile scene streams around the
-- player, and its mini-map picture. The scene downloads the map, the picture and the atlases
-- from the file server into the writable folder; the player walks cell by cell along A* paths,
-- each searched on a worker thread, to the goals that the map marks. A goal beside a closed
-- door opens it, and the door closes behind the player at the next goal.
local downloads = require("example.downloads")
local paths = require("example.paths")

local stage = {name = "tiles"}

local MAP = {name = "town", file = "maps/town.map", mini = "maps/town_mini.png"}
local CELL_W, CELL_H = 48, 32
local VIEW_W, VIEW_H = 480, 320
-- Every image of library 1 on each of the three layers lies in atlas 0.
local LIBRARY, SPLIT = 1, 100
local STEP_SECONDS = 0.06
-- The mini-map picture, stretched over the map's size in pixels, shown at this scale in the top
-- right corner.
local MINI_SCALE = 1 / 16
-- Frames the finished stage waits for the last tiles that its final view queued.
local SETTLE_FRAMES = 10
local NEIGHBOURS = {{x = 1, y = 0}, {x = -1, y = 0}, {x = 0, y = 1}, {x = 0, y = -1}}

-- The player stands in the middle of its cell; map rows grow downward, world y upward.
local function centre(cell)
    return {x = cell.x * CELL_W + CELL_W / 2, y = -cell.y * CELL_H - CELL_H / 2}
end

function stage.start(example)
    if not tileSceneManager then return nil, "no tile scene in this client" end
    if not example.peers then return nil, "no file server" end
    downloads.prepare(example.peers)

    local layer = cc.Node:create()
    example.scene:addChild(layer)
    -- The tiles, the small tiles and the objects, drawn in that order under the moving map.
    local mapNode = cc.Node:create()
    layer:addChild(mapNode)
    local roots = {cc.Node:create(), cc.Node:create(), cc.Node:create()}
    for z, root in ipairs(roots) do mapNode:addChild(root, z) end
    local miniMap = cc.Node:create()
    miniMap:setScale(MINI_SCALE)
    layer:addChild(miniMap, 1)

    local tiles = tileSceneManager:Inst()
    tiles:Init()
    tiles:SetRootNode(roots[1], roots[2], roots[3], miniMap, nil)
    for tileLayer = 0, 2 do tiles:SetAtlasSplit(tileLayer, LIBRARY, SPLIT) end

    local state = {lengths = {}, reached = 0, doors = {}, settled = 0}
    local map, player, position, steps

    tiles:SetLoadMapDataCallback(function(name, width, height)
        io.write(string.format("tiles: map %s loaded, %d x %d pixels\n", name, width, height))
        miniMap:setPosition(VIEW_W - 2 - width * MINI_SCALE, VIEW_H - 2)
        map = tiles:GetMapData2DPtr()
        position, state.goals = paths.marks(map)
        if not position or #state.goals == 0 then
            state.failed = "the map marks no start or no goals"
            return
        end
        player = cc.Sprite:create("art/player.png")
        player:setPosition(centre(position).x, centre(position).y)
        mapNode:addChild(player, #roots + 1)
    end)
    tiles:SetLoadMiniCallback(function(name, file)
        -- A pixel per cell, kept sharp.
        for _, picture in ipairs(miniMap:getChildren()) do
            picture:getTexture():setAliasTexParameters()
        end
        state.miniMap = true
        io.write(string.format("tiles: mini-map of %s from %s shown\n", name, file))
    end)
    tiles:SetOnOpenDoorFunc(function(x, y)
        state.doors[#state.doors + 1] = "opened"
        io.write(string.format("tiles: door at (%d, %d) opened\n", x, y))
    end)
    tiles:SetOnCloseDoorFunc(function(x, y)
        state.doors[#state.doors + 1] = "closed"
        io.write(string.format("tiles: door at (%d, %d) closed\n", x, y))
    end)
    tiles:LoadMap(MAP.name, MAP.file, MAP.mini)

    -- Doors change the map data that a path search reads: only between searches.
    local function useDoors()
        if state.openDoor then
            tiles:closeDoor(state.openDoor.x, state.openDoor.y)
            state.openDoor = nil
            return
        end
        for _, step in ipairs(NEIGHBOURS) do
            local x, y = position.x + step.x, position.y + step.y
            if tiles:canOpenDoor(x, y) then
                tiles:openDoor(x, y)
                state.openDoor = {x = x, y = y}
                return
            end
        end
    end

    local function searchNext()
        paths.searchNextGoal(map, position, state, "tiles", function(found) steps = found end)
    end

    local function stepOn()
        local cell = table.remove(steps, 1)
        local to = centre(cell)
        player:runAction(ActorMoveTo:create(STEP_SECONDS, to, function(x, y)
            player:setPosition(x, y)
        end))
        position = cell
    end

    -- The view keeps the player in its middle; the tile scene streams the cells around it.
    local function follow()
        local x, y = player:getPosition()
        tiles:followPlayer({x = x, y = y})
        mapNode:setPosition(VIEW_W / 2 - x, VIEW_H / 2 - y)
    end

    return {
        update = function(dt)
            tiles:Tick(dt)
            if state.failed then return false, state.failed end
            if not player then return false end
            follow()
            if state.searching or player:getNumberOfRunningActions() > 0 then return false end
            if steps and #steps > 0 then
                stepOn()
                return false
            end
            if steps then
                state.reached = state.reached + 1
                steps = nil
                io.write(string.format("tiles: goal %d reached\n", state.reached))
                useDoors()
            end
            if state.reached < #state.goals then
                searchNext()
                return false
            end
            if not state.miniMap then return false end
            state.settled = state.settled + 1
            return state.settled >= SETTLE_FRAMES
        end,
        describe = function()
            return string.format("%d goals reached along paths of %s cells, the door %s",
                state.reached, table.concat(state.lengths, ", "),
                table.concat(state.doors, " and "))
        end,
        finish = function()
            tiles:Cleanup()
            layer:removeFromParent()
        end,
    }
end

return stage
