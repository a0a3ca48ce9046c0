-- Stage "spine": a skeletal-animated character walking on the spot.
local stage = {name = "spine"}

local SHOWN_FRAMES = 90

function stage.start(example)
    local files = cc.FileUtils:getInstance()
    if not files:isFileExist("skeleton/sample.json") then return nil, "no skeleton" end
    local character = spine.SkeletonAnimation:createWithFile("skeleton/sample.json",
        "skeleton/sample.atlas", 2)
    if not character then return nil, "the skeleton does not load" end
    character:setPosition(240, 80)
    character:setAnimation(0, "walk", true)
    example.scene:addChild(character)
    return {
        update = function(_, frames) return frames >= SHOWN_FRAMES end,
        describe = function() return "the character walks its \"walk\" animation" end,
        finish = function() character:removeFromParent() end,
    }
end

return stage
