-- The example's conversation with its game peer: a hello with the player's name, a welcome
-- with the actors' names (a compressed body), hits answered with damage, and the client's
-- heartbeats acknowledged. The message ids are the example peer's own
-- (tools/example_peer.cpp).
local MSG_HELLO, MSG_WELCOME, MSG_HIT, MSG_DAMAGE, MSG_BEAT_HEARD = 1001, 1002, 1003, 1004, 1005
local PLAYER = "Wanderer"

local network = {}

-- Without a peer the example still runs: nothing is sent and nothing arrives.
local function offline()
    return {tick = function() end, hit = function() end, connected = false}
end

function network.start(peers)
    if not peers then return offline() end
    local client = netClient:new()
    local result = client:Connect(peers.game_host, peers.game_port)
    io.write(string.format("network: connecting to %s:%d gives %d\n", peers.game_host,
        peers.game_port, result))
    if result ~= 1 then
        client:free()
        return offline()
    end
    local state = {connected = true, names = nil, damage = {}, received = 0, sent = 0,
        heartbeatsHeard = 0}
    local controller = LuaNetworkController:Inst()
    controller:SetNetClientPtr(client)
    controller:RegisterLuaHandler(MSG_WELCOME, function(message)
        local body = message:GetData()
        local text = body and body:ReadString(body:GetSize()) or ""
        state.names = {}
        for name in string.gmatch(text, "[^,]+") do state.names[#state.names + 1] = name end
        state.received = state.received + 1
        state.welcomedAt = os.time()
        io.write(string.format("network: welcome with %d names: %s\n", #state.names, text))
    end)
    controller:RegisterLuaHandler(MSG_DAMAGE, function(message)
        local header = message:GetHeader()
        state.damage[#state.damage + 1] = {actor = header.param1, amount = header.param2}
        state.received = state.received + 1
        io.write(string.format("network: actor %d took %d damage\n", header.param1,
            header.param2))
    end)
    controller:RegisterLuaHandler(MSG_BEAT_HEARD, function()
        state.heartbeatsHeard = state.heartbeatsHeard + 1
        state.received = state.received + 1
        if state.heartbeatsHeard == 1 then
            io.write("network: the peer heard the client's heartbeat\n")
        end
    end)

    -- Bodies go out as stored: the scripts six-bit-encode them themselves.
    local hello = netMessage:new(MSG_HELLO, 0, 0, 0, 0, 0)
    local body = Encode6BitBuf(PLAYER, #PLAYER)
    hello:WriteData(body, #body)
    state.sent = state.sent + (client:SendNetMessage(hello) > 0 and 1 or 0)

    state.address = string.format("%s:%d", peers.game_host, peers.game_port)
    function state.tick() client:Tick() end
    function state.hit(actor)
        if client:SendNetMessage(MSG_HIT, actor, 0, 0, 0) > 0 then state.sent = state.sent + 1 end
    end
    return state
end

return network
