-- Building `count` bunny tables (what the engine's instance_create makes): `create <count> [jitoff]`.
-- The figure is the best of twelve builds in milliseconds, each after a full collection (the collector's
-- steps during a build are part of its cost). The first builds touch pages the allocator has just taken
-- from the system, and it hands most of them back after each collection; on a virtual machine a first
-- touch costs about as much as the build itself and varies widely, so the figure is taken once freed
-- pages are reused (after four or five builds), as the engine's is taken after its first round.
local mode = {window = false}

local function build(n)
  local t = {}
  for i = 1, n do
    t[i] = {x = love.math.random() * 800, y = love.math.random() * 600,
            vx = love.math.random() * 10 - 5, vy = love.math.random() * 10 - 5}
  end
  return t
end

function mode.load(args)
  local n = tonumber(args[1]) or 100000
  if args[2] == "jitoff" then jit.off() end
  local best = math.huge
  for _ = 1, 12 do
    collectgarbage("collect")
    local start = love.timer.getTime()
    local t = build(n)
    local took = love.timer.getTime() - start
    if took < best then best = took end
    t = nil
  end
  mode.result = string.format("%.4f", best * 1000)
end

return mode
