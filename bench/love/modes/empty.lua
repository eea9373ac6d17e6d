-- An empty frame: the window cleared and presented with nothing drawn. The figure is the best frame in
-- milliseconds.
local mode = {warmup = 50, frames = 500}

function mode.load() end

return mode
