-- Stage "spine": a skeletal-animated figure walks on the spot (the module "spine"), the ground
-- sliding away under its feet; the complete listener counts its steps.
local stage = {name = "spine"}

local SKELETON, ATLAS = "skeleton/figure.json", "skeleton/figure.atlas"
local FONT = "fonts/DejaVuSans.ttf"
local SHOWN_SECONDS = 1.5
local FIGURE = {x = 240, y = 50, scale = 2}
-- The ground below the figure's feet and the marks on it, which slide to the left as fast as
-- the feet push back.
local GROUND_COLOUR = {r = 0.36, g = 0.3, b = 0.22, a = 1}
local MARK_COLOUR = {r = 0.28, g = 0.23, b = 0.17, a = 1}
local MARK_SPACING, GROUND_SPEED = 60, 90

function stage.start(example)
    local files = cc.FileUtils:getInstance()
    if not files:isFileExist(SKELETON) then return nil, "no skeleton" end
    local figure = spine.SkeletonAnimation:createWithFile(SKELETON, ATLAS, FIGURE.scale)
    if not figure then return nil, "the skeleton does not load" end
    local layer = cc.Node:create()
    example.scene:addChild(layer)

    local ground = cc.DrawNode:create()
    ground:drawSegment({x = -20, y = FIGURE.y / 2}, {x = 500, y = FIGURE.y / 2}, FIGURE.y / 2,
        GROUND_COLOUR)
    layer:addChild(ground)
    local marks = cc.DrawNode:create()
    for x = 0, 480 + MARK_SPACING, MARK_SPACING do
        marks:drawSegment({x = x, y = FIGURE.y - 14}, {x = x + 16, y = FIGURE.y - 14}, 2,
            MARK_COLOUR)
        marks:drawSegment({x = x + 30, y = FIGURE.y - 32}, {x = x + 40, y = FIGURE.y - 32}, 2,
            MARK_COLOUR)
    end
    layer:addChild(marks)

    figure:setPosition(FIGURE.x, FIGURE.y)
    figure:setAnimation(0, "walk", true)
    layer:addChild(figure, 1)
    local steps = 0
    local counter = ccui.Text:create("", FONT, 14)
    counter:setAnchorPoint({x = 0, y = 1})
    counter:setPosition(12, 308)
    layer:addChild(counter, 1)
    figure:setCompleteListener(function(_, loops)
        steps = loops
        counter:setString(string.format("\"walk\" loops completed: %d", steps))
    end)

    local shown, slid = 0, 0
    return {
        update = function(dt)
            shown = shown + dt
            slid = (slid + GROUND_SPEED * dt) % MARK_SPACING
            marks:setPositionX(-slid)
            return shown >= SHOWN_SECONDS
        end,
        describe = function()
            return string.format("the figure walks its \"walk\" animation, %d loops completed",
                steps)
        end,
        finish = function() layer:removeFromParent() end,
    }
end

return stage
