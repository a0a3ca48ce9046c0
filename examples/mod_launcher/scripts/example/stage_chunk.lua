-- Stage "chunk": a map shown as 512 x 512 pixel image chunks over its low-detail picture. The
-- chunk scene fetches the chunks around the followed node from the file server, one at a time,
-- into the writable folder, while the node walks along the road across the map; the view
-- follows it. Each chunk shows its index and a grid line along its top and left edges, so the
-- streaming can be seen; the low-detail picture, at half brightness, shows where a chunk is
-- still missing.
local downloads = require("example.downloads")

local stage = {name = "chunk"}

local MAP = {folder = "chunks/meadow", grid = "chunks/meadow.grid", lowDetail = "meadow",
    picture = "chunks/meadow_ld.png", width = 1200, height = 900}
local WALK = {from = {x = 240, y = -160}, to = {x = 960, y = -512}, seconds = 2}
-- The chunks under the view where the walk ends, numbered from 1 row by row, 3 to a row.
local LAST_CHUNKS = {2, 3, 5, 6}
local CHUNK_COLUMNS, CHUNK_SIZE = 3, 512
local CHUNK_LAYER = 1 -- the tag of the chunk scene's layer of chunk sprites
local SETTLE_FRAMES = 5
local VIEW_W, VIEW_H = 480, 320

function stage.start(example)
    if not example.peers then return nil, "no file server" end
    if not sceneManager then return nil, "no chunk scene in this client" end
    local layer = cc.Node:create()
    example.scene:addChild(layer)
    local chunks = sceneManager:Inst()
    local mapNode, walker, gridWidth, gridHeight, settled, failed

    local function show()
        mapNode = cc.Node:create()
        layer:addChild(mapNode)
        chunks:SetMapNode(mapNode)
        chunks:LoadMap(MAP.folder, MAP.grid, MAP.lowDetail, MAP.width, MAP.height)
        local picture = cc.Director:getInstance():getTextureCache():addImage(MAP.picture)
        chunks:LoadLDMap(MAP.lowDetail, picture)
        gridWidth, gridHeight = chunks:GetMapWidthInPixel(), chunks:GetMapHeightInPixel()
        walker = cc.Sprite:create("art/player.png")
        walker:setPosition(WALK.from.x, WALK.from.y)
        mapNode:addChild(walker, 2)
        walker:runAction(cc.MoveTo:create(WALK.seconds, WALK.to))
    end

    -- The obstacle grid is read from the local file system: it is fetched first.
    downloads.prepare(example.peers):AsyncDownloadEx(MAP.grid, function(ok)
        io.write(string.format("chunk: download of %s %s\n", MAP.grid, ok and "done" or "failed"))
        if ok then show() else failed = "the obstacle grid did not download" end
    end)

    -- Each chunk sprite stands at its chunk's top-left corner in world coordinates (the top
    -- row's at y -0, hence the integer format).
    local function corner(x, y) return string.format("%d,%d", x, y) end
    local function lastChunksShown()
        local shown = {}
        for _, sprite in ipairs(mapNode:getChildByTag(CHUNK_LAYER):getChildren()) do
            shown[corner(sprite:getPosition())] = true
        end
        for _, index in ipairs(LAST_CHUNKS) do
            local column, row = (index - 1) % CHUNK_COLUMNS, math.floor((index - 1) / CHUNK_COLUMNS)
            if not shown[corner(column * CHUNK_SIZE, -row * CHUNK_SIZE)] then return false end
        end
        return true
    end

    return {
        update = function(dt)
            if not walker then return false, failed end
            chunks:Tick(dt, walker)
            -- The view as the chunk scene computes it, centred on the walker inside the map.
            local x, y = walker:getPosition()
            local cx = math.min(math.max(x, VIEW_W / 2), gridWidth - VIEW_W / 2)
            local cy = math.min(math.max(-y, VIEW_H / 2), gridHeight - VIEW_H / 2)
            mapNode:setPosition(VIEW_W / 2 - cx, VIEW_H / 2 + cy)
            if walker:getNumberOfRunningActions() == 0 and lastChunksShown() then
                settled = (settled or 0) + 1
            end
            return settled ~= nil and settled >= SETTLE_FRAMES
        end,
        describe = function()
            local x, y = walker:getPosition()
            return string.format("view at (%d, %d), chunks %s shown", x, y,
                table.concat(LAST_CHUNKS, ", "))
        end,
        finish = function()
            chunks:Cleanup()
            layer:removeFromParent()
        end,
    }
end

return stage
