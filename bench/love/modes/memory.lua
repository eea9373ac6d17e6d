-- Bytes a bunny table takes, from the collector's count around building `count` of them: `memory <count>`.
local mode = {window = false}

function mode.load(args)
  local n = tonumber(args[1]) or 100000
  collectgarbage("collect")
  collectgarbage("stop")
  local before = collectgarbage("count")
  local t = {}
  for i = 1, n do t[i] = {x = i, y = i, vx = 1, vy = 1} end
  local after = collectgarbage("count")
  mode.result = string.format("%.1f", (after - before) * 1024 / n)
  collectgarbage("restart")
end

return mode
