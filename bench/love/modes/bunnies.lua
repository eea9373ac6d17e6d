-- Bunnies moved every frame and nothing drawn, no window: `bunnies <count> [jitoff]`. The figure is the
-- best frame in milliseconds.
local mode = {window = false, warmup = 20, frames = 200}
local bunnies, n = {}, 0
local W, H, gravity = 800, 600, 0.5

function mode.load(args)
  n = tonumber(args[1]) or 100000
  if args[2] == "jitoff" then jit.off() end
  love.math.setRandomSeed(1)
  for i = 1, n do
    bunnies[i] = {x = love.math.random() * W, y = love.math.random() * H,
                  vx = love.math.random() * 10 - 5, vy = love.math.random() * 10 - 5}
  end
end

function mode.update()
  for i = 1, n do
    local b = bunnies[i]
    b.x = b.x + b.vx
    b.y = b.y + b.vy
    b.vy = b.vy + gravity
    if b.x > W then b.vx = -b.vx; b.x = W elseif b.x < 0 then b.vx = -b.vx; b.x = 0 end
    if b.y > H then b.vy = b.vy * -0.85; b.y = H elseif b.y < 0 then b.vy = 0; b.y = 0 end
  end
end

return mode
