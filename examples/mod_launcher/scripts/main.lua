-- The bundled example: shows that the host is alive, finds a path across a small tile map,
-- keeps a settings value and draws a small scene (a tiled floor, a walking figure followed by a
-- camera, a bar drawn on top), then runs until the window closes. Without a display there is
-- no window to close: it writes a screenshot into the writable folder and ends itself.
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)

local headless = os.getenv("DISPLAY") == nil and os.getenv("WAYLAND_DISPLAY") == nil
local WORLD = 2 -- camera flag of the world's nodes (cc.CameraFlag.USER1)
local SHOW_ALL = 2

-- The scene: its pictures are drawn by the example_art tool when ./run.sh prepares the example.
local function buildScene()
    if not cc.FileUtils:getInstance():isFileExist("art/tiles.png") then
        io.write("no art/tiles.png: the scene is left empty\n")
        return nil
    end
    director:getOpenGLView():setDesignResolutionSize(480, 320, SHOW_ALL)
    local world = cc.Node:create()
    for row = 0, 11 do
        for column = 0, 19 do
            local tile = (row * 3 + column * 5) % 8
            local sprite = cc.Sprite:create("art/tiles.png", {x = tile * 32, y = 0, width = 32, height = 32})
            sprite:setAnchorPoint({x = 0, y = 0})
            sprite:setPosition(column * 32, row * 32)
            world:addChild(sprite)
        end
    end
    local hero = cc.Sprite:create("art/hero.png", {x = 0, y = 0, width = 24, height = 32})
    hero:setPosition(120, 160)
    world:addChild(hero, 1)
    local function walk()
        hero:runAction(cc.Sequence:create(cc.MoveTo:create(3, {x = 520, y = 220}),
            cc.MoveTo:create(3, {x = 120, y = 160}), cc.CallFunc:create(walk)))
    end
    walk()
    world:setCameraMask(WORLD)
    scene:addChild(world)

    local camera = cc.Camera:createOrthographic(480, 320, 1, 1000)
    camera:setCameraFlag(WORLD)
    camera:setDepth(-1)
    scene:addChild(camera)

    local bar = cc.DrawNode:create()
    scene:addChild(bar)
    return function(frames)
        -- The camera keeps the figure in the middle, inside the 640 x 384 floor.
        local x, y = hero:getPosition()
        camera:setPosition(math.max(0, math.min(x - 240, 160)), math.max(0, math.min(y - 160, 64)))
        bar:clear()
        bar:drawSegment({x = 20, y = 300}, {x = 20 + (frames % 120) * 3.5, y = 300}, 4,
            {r = 1, g = 0.85, b = 0.2, a = 1})
    end
end

local updateScene = buildScene()
local frames = 0
director:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if updateScene then updateScene(frames) end
    if headless and frames == 60 then
        cc.utils:captureScreen(function(ok, path)
            io.write(ok and ("screenshot written to " .. path .. "\n") or "no screenshot\n")
            director:endToLua()
        end, "example.png")
    end
end, 0, false)

io.write("client host is alive: Lua state built, classes registered\n")
local switches = LuaBridgeCtl:Inst()
io.write(string.format("module switches 4, 5, 7: %d, %d, %d\n", switches:GetModulesSwitch(4),
    switches:GetModulesSwitch(5), switches:GetModulesSwitch(7)))

-- A 16 x 10 map with a wall down column 8, open only at row 8.
local map = mapData2DTile:Create()
if map:LoadData("maps/demo.map") then
    local ai = aiManager:Inst()
    local length = ai:FindPath(1, 1, 14, 1, map)
    local cells = {}
    for _, point in ipairs(ai:GetPathFind():GetPathPoints()) do
        cells[#cells + 1] = string.format("(%d,%d)", point.x, point.y)
    end
    io.write(string.format("path of %d cells around the wall, goal first: %s\n", length,
        table.concat(cells, " ")))
end
mapData2DTile:Destroy(map)

local settings = UserData:new("example_settings")
settings:setIntegerForKey("launches", settings:getIntegerForKey("launches", 0) + 1)
settings:writeMapDataToFile()
io.write(string.format("launches recorded in the writable folder: %d\n",
    settings:getIntegerForKey("launches", 0)))
