-- The bunnymark: `love bench/love <mode> <args...>` loads modes/<mode>.lua and runs it. A mode returns a
-- table with load(args) and optionally update(dt), draw(), warmup, frames and window. A mode that sets
-- `result` in load prints it at once; otherwise the loop runs `warmup` frames, then `frames` timed frames,
-- and prints the best and mean milliseconds a frame. The loop is love.run's without its sleep.
local function printResult(value)
  print("result=" .. tostring(value))
  io.stdout:flush()
end

function love.run()
  local args = love.arg.parseGameArguments(arg)
  local name = args[1]
  local chunk = name and love.filesystem.load("modes/" .. name .. ".lua")
  if not chunk then
    print("unknown mode " .. tostring(name))
    return function() return 1 end
  end
  local mode = chunk()
  local rest = {}
  for i = 2, #args do rest[#rest + 1] = args[i] end
  mode.load(rest)
  if mode.result ~= nil then
    printResult(mode.result)
    return function() return 0 end
  end
  local update, draw = mode.update or function() end, mode.draw or function() end
  local warmup, frames = mode.warmup or 10, mode.frames or 100
  local count, total, best = 0, 0, math.huge
  local dt = 0
  if love.timer then love.timer.step() end
  return function()
    local start = love.timer.getTime()
    if love.event then
      love.event.pump()
      for e in love.event.poll() do
        if e == "quit" then return 0 end
      end
    end
    if love.timer then dt = love.timer.step() end
    update(dt)
    if love.graphics and love.graphics.isActive() then
      love.graphics.origin()
      love.graphics.clear(love.graphics.getBackgroundColor())
      draw()
      love.graphics.present()
    end
    local took = love.timer.getTime() - start
    count = count + 1
    if count > warmup then
      total = total + took
      if took < best then best = took end
    end
    if count >= warmup + frames then
      print(string.format("mean=%.4f", total * 1000 / frames))
      printResult(string.format("%.4f", best * 1000))
      return 0
    end
  end
end
