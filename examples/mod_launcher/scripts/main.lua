-- The bundled example: one stage after another, each showing a part of the client at work, with
-- a log line per stage. Without a display there is no window to close: each stage leaves a
-- screenshot in the writable folder and the example ends after the last one, its game time
-- running at HEADLESS_PACE times the clock's, since nobody watches. With a display the visual
-- stages repeat until the window is closed.
-- Each log line shows as it is written, also when the output goes into a pipe.
io.stdout:setvbuf("line")

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
director:getOpenGLView():setDesignResolutionSize(480, 320, 2) -- SHOW_ALL

local HEADLESS_PACE = 4

local example = {
    scene = scene,
    headless = os.getenv("DISPLAY") == nil and os.getenv("WAYLAND_DISPLAY") == nil,
    peers = require("example.peers").read(),
}
example.network = require("example.network").start(example.peers)
if example.headless then director:getScheduler():setTimeScale(HEADLESS_PACE) end

local stages = {
    require("example.stage_network"),
    require("example.stage_walk"),
    require("example.stage_hud"),
    require("example.stage_spine"),
    require("example.stage_tiles"),
    require("example.stage_chunk"),
}

-- A stage that has not shown what it shows after this many frames is given up.
local STAGE_FRAME_LIMIT = 900
-- In a window a stage stays on screen this many frames after it has shown what it shows.
local WINDOW_HOLD_FRAMES = 120

local index, running, frames = 0, nil, 0
local capturing = false -- a screenshot of the finished stage is being taken
local holding, afterHold = 0, nil -- frames left to show the finished stage in a window
-- The names of the stages that reached their goal, gave up and were skipped, in their order.
local outcomes = {reached = {}, ["gave up"] = {}, skipped = {}}

local function summary()
    local parts = {}
    for _, outcome in ipairs({"reached", "gave up", "skipped"}) do
        local names = outcomes[outcome]
        parts[#parts + 1] = outcome .. " " .. (#names > 0 and table.concat(names, ", ") or "none")
    end
    return table.concat(parts, "; ")
end

local function startNext()
    while true do
        index = index + 1
        if index > #stages then
            if example.headless then
                io.write(string.format("example finished: %s\n", summary()))
                director:endToLua()
                return
            end
            index = 1
        end
        local stage = stages[index]
        local started, reason = stage.start(example)
        if started then
            running, frames = started, 0
            return
        end
        table.insert(outcomes.skipped, stage.name)
        io.write(string.format("stage %s skipped: %s\n", stage.name, reason))
    end
end

-- reached: true, or false with the reason the stage gave, if any.
local function finishStage(reached, reason)
    local name = stages[index].name
    if reached then
        table.insert(outcomes.reached, name)
        io.write(string.format("stage %s reached: %s\n", name, running.describe()))
    else
        table.insert(outcomes["gave up"], name)
        io.write(string.format("stage %s gave up after %d frames: %s\n", name, frames,
            reason or "it did not get there in time"))
    end
    local function next()
        running.finish()
        running, capturing = nil, false
        startNext()
    end
    if not example.headless then
        holding, afterHold = WINDOW_HOLD_FRAMES, next
        return
    end
    capturing = true
    cc.utils:captureScreen(function(ok, path)
        io.write(ok and string.format("screenshot of stage %s: %s\n", name, path)
            or string.format("no screenshot of stage %s\n", name))
        next()
    end, "stage_" .. name .. ".png")
end

director:getScheduler():scheduleScriptFunc(function(dt)
    example.network.tick()
    if holding > 0 then
        holding = holding - 1
        if holding == 0 then afterHold() end
        return
    end
    if not running or capturing then return end
    frames = frames + 1
    -- A stage that cannot go on says why instead of waiting out the limit.
    local reached, failure = running.update(dt, frames)
    if reached or failure or frames >= STAGE_FRAME_LIMIT then finishStage(reached, failure) end
end, 0, false)

io.write("client host is alive: Lua state built, classes registered\n")
local settings = UserData:new("example_settings")
settings:setIntegerForKey("launches", settings:getIntegerForKey("launches", 0) + 1)
settings:writeMapDataToFile()
io.write(string.format("launches recorded in the writable folder: %d\n",
    settings:getIntegerForKey("launches", 0)))
startNext()
