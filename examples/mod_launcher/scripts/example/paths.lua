-- The start and goals that a tile map marks, and the A* paths between them: the stages that walk
-- share them.
local paths = {}

local START_AREA = 10 -- the Area of the start cell; goals carry their number

-- The start cell and the goals in their order, as the cells' Area field marks them.
function paths.marks(map)
    local start, goals = nil, {}
    for y = 0, map:getMapDataRows() - 1 do
        for x = 0, map:getMapDataCols() - 1 do
            local area = map:GetObjArea(x, y)
            if area == START_AREA then
                start = {x = x, y = y}
            elseif area > 0 then
                goals[area] = {x = x, y = y}
            end
        end
    end
    return start, goals
end

-- Searches on a worker thread; done receives the cells from the one next to `from` to `to`,
-- none when there is no path.
function paths.search(map, from, to, done)
    local ai = aiManager:Inst()
    ai:FindPathAsync(from.x, from.y, to.x, to.y, map, function()
        -- The finder gives the goal first and the cell next to the start last.
        local points = ai:GetPathFind():GetPathPoints()
        local steps = {}
        for i = #points, 1, -1 do steps[#steps + 1] = points[i] end
        done(steps)
    end)
end

-- Searches from `from` to the stage's next goal, keeping the stage's state and log up to date;
-- found receives the cells when there is a path.
function paths.searchNextGoal(map, from, state, stage, found)
    local goal = state.reached + 1
    state.searching = true
    paths.search(map, from, state.goals[goal], function(cells)
        state.searching = false
        if #cells == 0 then
            state.failed = string.format("no path to goal %d", goal)
            return
        end
        state.lengths[#state.lengths + 1] = #cells
        io.write(string.format("%s: path of %d cells to goal %d\n", stage, #cells, goal))
        found(cells)
    end)
end

return paths
