-- Where the example's peers listen: ./run.sh starts them on free loopback ports and writes
-- their addresses into "example_peers.json" of the game folder.
local cjson = require("cjson")

local peers = {}

function peers.read()
    local files = cc.FileUtils:getInstance()
    if not files:isFileExist("example_peers.json") then
        io.write("no example_peers.json: the example runs without its peers\n")
        return nil
    end
    local settings, problem = cjson.decode(files:getStringFromFile("example_peers.json"))
    if type(settings) ~= "table" then
        io.write("example_peers.json does not read: " .. tostring(problem) .. "\n")
        return nil
    end
    return settings
end

return peers
