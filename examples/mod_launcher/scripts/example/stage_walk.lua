-- Stage "walk": downloads the field's tile map from the file server into the writable folder,
-- draws it, and walks the player cell by cell along A* paths, each searched on a worker
-- thread, to the goals that the map marks; a mini-map in the corner shows the walls and the
-- player's dot.
local downloads = require("example.downloads")
local paths = require("example.paths")

local stage = {name = "walk"}

local CELL = 24
local MAP_FILE = "maps/field.map"
local STEP_SECONDS = 0.05
local MINIMAP_SCALE = 3 -- mini-map pixels per cell

-- The mini-map: three pixels per cell, walls dark, floor light, the player's cell red.
local function newMiniMap(map, rows, cols)
    local colours = {
        floor = {r = 200, g = 220, b = 190, a = 255},
        wall = {r = 40, g = 40, b = 60, a = 255},
        player = {r = 230, g = 30, b = 30, a = 255},
    }
    local texture = CustomTexture2D:create(cols * MINIMAP_SCALE, rows * MINIMAP_SCALE,
        colours.floor)
    texture:retain()
    -- Pixel rows count upward, map rows downward.
    local function paint(x, y, colour)
        for dy = 0, MINIMAP_SCALE - 1 do
            for dx = 0, MINIMAP_SCALE - 1 do
                texture:SetData(x * MINIMAP_SCALE + dx, (rows - 1 - y) * MINIMAP_SCALE + dy, colour)
            end
        end
    end
    for y = 0, rows - 1 do
        for x = 0, cols - 1 do
            if map:isObstacle(x, y) ~= 0 then paint(x, y, colours.wall) end
        end
    end
    local sprite = cc.Sprite:createWithTexture(texture)
    sprite:setAnchorPoint({x = 1, y = 1})
    sprite:setPosition(478, 318)
    local dot
    return {
        sprite = sprite,
        moveDot = function(cell)
            if dot then paint(dot.x, dot.y, colours.floor) end
            dot = cell
            paint(cell.x, cell.y, colours.player)
            texture:UpdateTexture()
        end,
        release = function() texture:release() end,
    }
end

function stage.start(example)
    if not example.peers then return nil, "no file server" end
    local layer = cc.Node:create()
    example.scene:addChild(layer)
    local state = {lengths = {}, reached = 0}
    local map, rows, cols, player, miniMap, position, steps

    local function centre(cell)
        return {x = cell.x * CELL + CELL / 2, y = (rows - 1 - cell.y) * CELL + CELL / 2}
    end

    local function build()
        map = mapData2DTile:Create()
        if not map:LoadData(MAP_FILE) then
            local path = cc.FileUtils:getInstance():fullPathForFilename(MAP_FILE)
            downloads.discard(MAP_FILE)
            state.failed = string.format(
                "the downloaded map %s does not load (removed: the next run fetches it again)", path)
            return
        end
        rows, cols = map:getMapDataRows(), map:getMapDataCols()
        for y = 0, rows - 1 do
            for x = 0, cols - 1 do
                local wall = map:isObstacle(x, y) ~= 0
                local tile = cc.Sprite:create("art/tiles.png",
                    {x = wall and CELL or 0, y = 0, width = CELL, height = CELL})
                tile:setAnchorPoint({x = 0, y = 0})
                tile:setPosition(x * CELL, (rows - 1 - y) * CELL)
                layer:addChild(tile)
            end
        end
        position, state.goals = paths.marks(map)
        player = cc.Sprite:create("art/player.png")
        player:setPosition(centre(position).x, centre(position).y)
        layer:addChild(player, 1)
        miniMap = newMiniMap(map, rows, cols)
        layer:addChild(miniMap.sprite, 2)
        miniMap.moveDot(position)
    end

    local downloader = downloads.prepare(example.peers)
    downloader:AsyncDownloadEx(MAP_FILE, function(ok)
        io.write(string.format("walk: download of %s %s\n", MAP_FILE, ok and "done" or "failed"))
        if ok then build() else state.failed = "the map did not download" end
    end)

    local function searchNext()
        paths.searchNextGoal(map, position, state, "walk", function(found) steps = found end)
    end

    local function stepOn()
        local cell = table.remove(steps, 1)
        player:runAction(ActorMoveTo:create(STEP_SECONDS, centre(cell), function(x, y)
            player:setPosition(x, y)
        end))
        position = cell
        miniMap.moveDot(cell)
    end

    return {
        update = function()
            if state.failed then return false, state.failed end
            if not player or state.searching or player:getNumberOfRunningActions() > 0 then
                return false
            end
            if steps and #steps > 0 then
                stepOn()
            elseif state.reached < #state.goals then
                if steps then
                    state.reached = state.reached + 1
                    steps = nil
                    io.write(string.format("walk: goal %d reached\n", state.reached))
                end
                if state.reached < #state.goals then searchNext() end
            end
            return state.reached == #state.goals and #state.goals > 0
        end,
        describe = function()
            return string.format("%d goals reached along paths of %s cells", state.reached,
                table.concat(state.lengths, ", "))
        end,
        finish = function()
            layer:removeFromParent()
            if miniMap then miniMap.release() end
            if map then mapData2DTile:Destroy(map) end
        end,
    }
end

return stage
