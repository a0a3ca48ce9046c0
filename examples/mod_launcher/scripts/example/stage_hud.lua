-- Stage "hud": three actors with name tags (the names came from the game peer) drawn from one
-- font atlas; each actor is hit, the peer answers with the damage, and the damage rises above
-- the actor as a red number.
local stage = {name = "hud"}

local FONT = "fonts/DejaVuSans.ttf"
local ACTORS = {{x = 120, y = 130}, {x = 240, y = 170}, {x = 360, y = 130}}
-- Once every actor's damage is there, it rises this far in this time.
local RISE_PIXELS, RISE_SECONDS = 20, 0.7
local CENTRE, BOTTOM = 1, 2

function stage.start(example)
    local network = example.network
    if not network.names then return nil, "no names from the game peer" end
    local layer = cc.Node:create()
    example.scene:addChild(layer)
    local labels = LabelBatchNode:create(FONT, 16)
    if not labels then
        layer:removeFromParent()
        return nil, "no font " .. FONT
    end
    layer:addChild(labels, 1)
    labels:autorelease()

    for i, at in ipairs(ACTORS) do
        local actor = cc.Sprite:create("art/hero.png", {x = 0, y = 0, width = 24, height = 32})
        actor:setScale(2)
        actor:setPosition(at.x, at.y)
        layer:addChild(actor)
        local tag = labels:createLabelString(CENTRE, BOTTOM)
        tag:setString(network.names[i] or "?")
        tag:setColor({r = 255, g = 255, b = 255})
        tag:setPosition(at.x, at.y + 56)
        network.hit(i)
    end

    local shown, rising = {}, 0
    return {
        update = function(dt)
            for _, hit in ipairs(network.damage) do
                local at = ACTORS[hit.actor]
                if at and not shown[hit.actor] then
                    local number = labels:createLabelString(CENTRE, BOTTOM)
                    number:setString("-" .. hit.amount)
                    number:setColor({r = 255, g = 60, b = 60})
                    shown[hit.actor] = {label = number, amount = hit.amount, x = at.x, y = at.y + 80}
                end
            end
            local count = 0
            for _ in pairs(shown) do count = count + 1 end
            if count == #ACTORS then rising = math.min(rising + dt, RISE_SECONDS) end
            for _, damage in pairs(shown) do
                damage.label:setPosition(damage.x, damage.y + RISE_PIXELS * rising / RISE_SECONDS)
            end
            return rising >= RISE_SECONDS
        end,
        describe = function()
            local amounts = {}
            for i = 1, #ACTORS do amounts[i] = shown[i] and shown[i].amount or "-" end
            return string.format("%d name tags, damage %s", #ACTORS, table.concat(amounts, ", "))
        end,
        finish = function() layer:removeFromParent() end,
    }
end

return stage
