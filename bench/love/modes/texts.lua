-- Text submission: `texts <count> <plain|transformed> [jitoff]` prints count lines of 20 characters every
-- frame in DejaVu Sans at 12 points, at the runner's places; "transformed" prints them at 1/32 scale, so
-- that the fill costs next to nothing. The figure is the best frame in milliseconds.
local mode = {warmup = 20, frames = 100}
local font, xs, ys, n, scale
local line = "The quick brown fox!"

function mode.load(args)
  n = tonumber(args[1]) or 1000
  scale = args[2] == "transformed" and 1 / 32 or 1
  if args[3] == "jitoff" then jit.off() end
  if n > 1000 then mode.frames = 30 end
  local file = assert(io.open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb"))
  font = love.graphics.newFont(love.filesystem.newFileData(file:read("*a"), "DejaVuSans.ttf"), 12)
  file:close()
  love.graphics.setFont(font)
  -- The places of the runner's twin: the minimal standard generator from seed 1, exact in doubles.
  local seed = 1
  xs, ys = {}, {}
  for i = 1, n do
    seed = seed * 16807 % 2147483647
    xs[i] = seed % 800
    seed = seed * 16807 % 2147483647
    ys[i] = seed % 600
  end
end

function mode.draw()
  local print, s = love.graphics.print, scale
  if s == 1 then
    for i = 1, n do print(line, xs[i], ys[i]) end
  else
    for i = 1, n do print(line, xs[i], ys[i], 0, s, s) end
  end
end

return mode
