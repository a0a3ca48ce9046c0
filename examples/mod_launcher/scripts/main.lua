-- The bundled example: shows that the host is alive, then runs until the window closes.
-- Without a display there is no window to close, so it ends itself after a few frames.
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)

io.write("client host is alive: Lua state built, classes registered\n")
io.write(string.format("module switches 4, 5, 7: %d, %d, %d\n",
    LuaBridgeCtl:Inst():GetModulesSwitch(4),
    LuaBridgeCtl:Inst():GetModulesSwitch(5),
    LuaBridgeCtl:Inst():GetModulesSwitch(7)))

local headless = os.getenv("DISPLAY") == nil and os.getenv("WAYLAND_DISPLAY") == nil
local frames = 0
director:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if headless and frames == 30 then
        io.write("no display: ending after 30 frames\n")
        director:endToLua()
    end
end, 0, false)
