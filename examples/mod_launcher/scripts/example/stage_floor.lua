-- Stage "floor": a tiled floor and a walking figure followed by a camera, drawn from the
-- pictures that the example's data tool makes.
local stage = {name = "floor"}

local WORLD = 2 -- camera flag of the world's nodes (cc.CameraFlag.USER1)
local SHOWN_FRAMES = 60

function stage.start(example)
    if not cc.FileUtils:getInstance():isFileExist("art/tiles.png") then
        return nil, "no art/tiles.png"
    end
    local world = cc.Node:create()
    for row = 0, 11 do
        for column = 0, 19 do
            local tile = (row * 3 + column * 5) % 8
            local sprite = cc.Sprite:create("art/tiles.png",
                {x = tile * 32, y = 0, width = 32, height = 32})
            sprite:setAnchorPoint({x = 0, y = 0})
            sprite:setPosition(column * 32, row * 32)
            world:addChild(sprite)
        end
    end
    local hero = cc.Sprite:create("art/hero.png", {x = 0, y = 0, width = 24, height = 32})
    hero:setPosition(120, 160)
    world:addChild(hero, 1)
    hero:runAction(cc.MoveTo:create(3, {x = 520, y = 220}))
    world:setCameraMask(WORLD)
    example.scene:addChild(world)

    local camera = cc.Camera:createOrthographic(480, 320, 1, 1000)
    camera:setCameraFlag(WORLD)
    camera:setDepth(-1)
    example.scene:addChild(camera)
    return {
        update = function(_, frames)
            -- The camera keeps the figure in the middle, inside the 640 x 384 floor.
            local x, y = hero:getPosition()
            camera:setPosition(math.max(0, math.min(x - 240, 160)), math.max(0, math.min(y - 160, 64)))
            return frames >= SHOWN_FRAMES
        end,
        describe = function()
            local x, y = hero:getPosition()
            return string.format("figure at (%d, %d)", x, y)
        end,
        finish = function()
            world:removeFromParent()
            camera:removeFromParent()
        end,
    }
end

return stage
