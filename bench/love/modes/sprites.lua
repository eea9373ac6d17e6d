-- Sprite submission: `sprites <count>` draws count copies of a 32 x 32 image at 1/32 scale every frame,
-- at fixed random places. The figure is the best frame in milliseconds.
local mode = {warmup = 20, frames = 100}
local image, xs, ys, n

function mode.load(args)
  n = tonumber(args[1]) or 100000
  local data = love.image.newImageData(32, 32)
  data:mapPixel(function(x, y)
    local p = y * 32 + x
    return (p * 7 % 256) / 255, (math.floor(p / 4) % 256) / 255, 200 / 255, 1
  end)
  image = love.graphics.newImage(data)
  love.math.setRandomSeed(1)
  xs, ys = {}, {}
  for i = 1, n do
    xs[i] = love.math.random(0, 799)
    ys[i] = love.math.random(0, 599)
  end
end

function mode.draw()
  local draw, s = love.graphics.draw, 1 / 32
  for i = 1, n do draw(image, xs[i], ys[i], 0, s, s) end
end

return mode
