-- The shared downloader, pointed at the example's file server. Downloads land where the file
-- layer looks first: the writable folder's "mod_launcher/".
local lfs = require("lfs")

local downloads = {}

function downloads.prepare(peers)
    local writable = cc.FileUtils:getInstance():getWritablePath()
    local folder = writable .. "mod_launcher/"
    -- The downloader makes the folders of a file's path under its folder, not the folder itself.
    lfs.mkdir(writable)
    lfs.mkdir(folder)
    local downloader = httpDownloader:Inst()
    downloader:SetDownloadURL(peers.files)
    downloader:SetDownloadDir(folder)
    return downloader
end

-- A downloaded file that does not load goes, so that the next run fetches it again instead of
-- finding it there.
function downloads.discard(path)
    os.remove(cc.FileUtils:getInstance():getWritablePath() .. "mod_launcher/" .. path)
end

return downloads
