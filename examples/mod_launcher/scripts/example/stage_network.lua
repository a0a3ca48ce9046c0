-- Stage "network": waits for the peer's welcome and shows a bar per name received, the name
-- written on it; then stays quiet until the client's heartbeat goes out (after 2 s without
-- received data, on its whole-second clock) and the peer says it heard it.
local stage = {name = "network"}

local FONT = "fonts/DejaVuSans.ttf"
local BARS = {left = 60, right = 420, radius = 14, first = 200, spacing = 50}
local BAR_COLOUR = {r = 0.2, g = 0.8, b = 0.3, a = 1}
local NAME_COLOUR = {r = 16, g = 48, b = 24, a = 255}
local NOTE_COLOUR = {r = 230, g = 230, b = 230, a = 255}

local function text(layer, string, size, colour, x, y)
    local label = ccui.Text:create(string, FONT, size)
    label:setTextColor(colour)
    label:setAnchorPoint({x = 0, y = 0.5})
    label:setPosition(x, y)
    layer:addChild(label, 1)
    return label
end

function stage.start(example)
    local network = example.network
    if not network.connected then return nil, "no game peer" end
    local layer = cc.Node:create()
    example.scene:addChild(layer)
    local bars = cc.DrawNode:create()
    layer:addChild(bars)
    text(layer, "welcome from the game peer at " .. network.address, 16, NOTE_COLOUR, BARS.left,
        290)
    local shown, heard = false, false
    return {
        update = function()
            if network.names and not shown then
                shown = true
                for i, name in ipairs(network.names) do
                    local y = BARS.first - (i - 1) * BARS.spacing
                    bars:drawSegment({x = BARS.left, y = y}, {x = BARS.right, y = y}, BARS.radius,
                        BAR_COLOUR)
                    text(layer, name, 18, NAME_COLOUR, BARS.left + 2, y)
                end
            end
            if shown and network.heartbeatsHeard > 0 and not heard then
                heard = true
                text(layer, "heartbeat sent and heard", 14, NOTE_COLOUR, BARS.left, 40)
            end
            return heard
        end,
        describe = function()
            return string.format("%d messages sent, %d received, %d names, heartbeat heard",
                network.sent, network.received, #network.names)
        end,
        finish = function() layer:removeFromParent() end,
    }
end

return stage
