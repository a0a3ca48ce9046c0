-- Stage "tiles": the three-layer tile map streamed around the player. The client may come
-- without its tile scene (no tileSceneManager class); the stage is then skipped.
local stage = {name = "tiles"}

function stage.start()
    if not tileSceneManager then return nil, "no tile scene in this client" end
    return nil, "the example does not drive the tile scene yet"
end

return stage
