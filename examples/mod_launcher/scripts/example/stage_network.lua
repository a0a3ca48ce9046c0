-- Stage "network": waits for the peer's welcome, then long enough without traffic that the
-- client's heartbeat goes out (after 2 s on its whole-second clock). A bar per name received
-- shows on screen.
local stage = {name = "network"}

local HEARTBEAT_WAIT = 3 -- seconds after the welcome

function stage.start(example)
    local network = example.network
    if not network.connected then return nil, "no game peer" end
    local bars = cc.DrawNode:create()
    example.scene:addChild(bars)
    local shown = false
    return {
        update = function()
            if network.names and not shown then
                shown = true
                for i = 1, #network.names do
                    bars:drawSegment({x = 60, y = 250 - i * 40}, {x = 420, y = 250 - i * 40}, 10,
                        {r = 0.2, g = 0.8, b = 0.3, a = 1})
                end
            end
            return network.welcomedAt ~= nil and os.time() - network.welcomedAt >= HEARTBEAT_WAIT
        end,
        describe = function()
            return string.format("%d messages sent, %d received, %d names", network.sent,
                network.received, #network.names)
        end,
        finish = function() bars:removeFromParent() end,
    }
end

return stage
