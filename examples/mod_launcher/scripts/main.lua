-- The bundled example: shows that the host is alive, finds a path across a small tile map and
-- keeps a settings value, then runs until the window closes. Without a display there is no
-- window to close, so it ends itself after a few frames.
local director = cc.Director:getInstance()
director:runWithScene(cc.Scene:create())

local headless = os.getenv("DISPLAY") == nil and os.getenv("WAYLAND_DISPLAY") == nil
local frames = 0
director:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if headless and frames == 30 then
        io.write("no display: ending after 30 frames\n")
        director:endToLua()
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
