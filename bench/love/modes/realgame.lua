-- A frame as a real game fills it: `realgame <enemies> [jitoff] [warmup] [frames]`. Enemies chase a player
-- circling the room, each asking for its nearest bullet through a 32-pixel grid of the bullets and whether
-- it touches the player's 32 x 32 box with a circle of 6, each firing a bullet every 100 steps; bullets fly
-- at speed 3 and die after 26 steps; everything is drawn at 1/32 scale with rotation and the score printed.
-- The figure is the best frame in milliseconds.
local mode = {warmup = 20, frames = 100}
local W, H, CELL = 800, 600, 32
local floor, sqrt, atan2, cos, sin, rad, deg = math.floor, math.sqrt, math.atan2, math.cos, math.sin, math.rad, math.deg
local image, n
local ex, ey, espd, ealarm, efacing, enear = {}, {}, {}, {}, {}, {}
local bx, by, bdx, bdy, bdir, blife, bcount = {}, {}, {}, {}, {}, {}, 0
local px, py, t, score = 650, 300, 0, 0
local cells, used, usedCount = {}, {}, 0

-- As the engine's point_direction: degrees counter-clockwise with y growing downward.
local function direction(x1, y1, x2, y2)
  local a = deg(atan2(y1 - y2, x2 - x1))
  if a < 0 then a = a + 360 end
  return a
end

local function cellKey(x, y)
  local cx, cy = floor(x / CELL) + 16, floor(y / CELL) + 16
  if cx < 0 then cx = 0 elseif cx > 127 then cx = 127 end
  if cy < 0 then cy = 0 elseif cy > 127 then cy = 127 end
  return cy * 128 + cx
end

local function buildGrid()
  for i = 1, usedCount do cells[used[i]].n = 0 end
  usedCount = 0
  for b = 1, bcount do
    local key = cellKey(bx[b], by[b])
    local cell = cells[key]
    if not cell then
      cell = {n = 0}
      cells[key] = cell
    end
    if cell.n == 0 then
      usedCount = usedCount + 1
      used[usedCount] = key
    end
    cell.n = cell.n + 1
    cell[cell.n] = b
  end
end

local function nearest(x, y)
  local cx, cy = floor(x / CELL) + 16, floor(y / CELL) + 16
  local best, bd = 0, 1e8
  for r = 0, 128 do
    if best ~= 0 then
      local low = (r - 1) * CELL
      if low > 0 and low * low > bd then break end
    end
    for j = cy - r, cy + r do
      if j >= 0 and j <= 127 then
        local step = (j == cy - r or j == cy + r) and 1 or 2 * r
        if step == 0 then step = 1 end
        for i = cx - r, cx + r, step do
          local cell = i >= 0 and i <= 127 and cells[j * 128 + i]
          if cell then
            for k = 1, cell.n do
              local b = cell[k]
              local dx, dy = bx[b] - x, by[b] - y
              local d = dx * dx + dy * dy
              if d < bd then bd = d; best = b end
            end
          end
        end
      end
    end
  end
  return best
end

-- A circle of radius 6 against the player's box [px - 16, px + 16) as the engine's collision_circle.
local function touchesPlayer(x, y)
  local l, tp = floor(px + 0.5) - 16, floor(py + 0.5) - 16
  local r, b = l + 31, tp + 31
  if x + 6 < l or x - 6 >= r + 1 or y + 6 < tp or y - 6 >= b + 1 then return false end
  if (x < l or x > r) and (y < tp or y > b) then
    for _, c in ipairs({{l, tp}, {l, b}, {r, tp}, {r, b}}) do
      local dx, dy = (c[1] - x) / 6, (c[2] - y) / 6
      if dx * dx + dy * dy <= 1 then return true end
    end
    return false
  end
  return true
end

local function fire(e)
  bcount = bcount + 1
  bx[bcount], by[bcount] = ex[e], ey[e]
  local d = efacing[e] + 180
  bdir[bcount] = d
  bdx[bcount], bdy[bcount] = 3 * cos(rad(d)), -3 * sin(rad(d))
  blife[bcount] = 26
end

local function removeBullet(b)
  bx[b], by[b], bdx[b], bdy[b], bdir[b], blife[b] = bx[bcount], by[bcount], bdx[bcount], bdy[bcount], bdir[bcount], blife[bcount]
  bcount = bcount - 1
end

function mode.load(args)
  n = tonumber(args[1]) or 2000
  if args[2] == "jitoff" then jit.off() end
  mode.warmup = tonumber(args[3]) or mode.warmup
  mode.frames = tonumber(args[4]) or mode.frames
  local data = love.image.newImageData(32, 32)
  data:mapPixel(function(x, y)
    local p = y * 32 + x
    return (p * 7 % 256) / 255, (floor(p / 4) % 256) / 255, 200 / 255, 1
  end)
  image = love.graphics.newImage(data)
  local seed = 1
  local function nextValue(m)
    seed = (seed * 1664525 + 1013904223) % 4294967296
    return floor(seed / 256) % m
  end
  for e = 1, n do
    ex[e], ey[e] = nextValue(W), nextValue(H)
    local k = e - 1
    espd[e] = 1 + (k % 7) / 7
    ealarm[e] = 1 + (k % 100)
    efacing[e], enear[e] = 0, 0
  end
end

function mode.update()
  -- Alarms: enemies fire, bullets die.
  for e = 1, n do
    local a = ealarm[e] - 1
    if a == 0 then
      fire(e)
      a = 100
    end
    ealarm[e] = a
  end
  local b = 1
  while b <= bcount do
    blife[b] = blife[b] - 1
    if blife[b] == 0 then removeBullet(b) else b = b + 1 end
  end
  buildGrid()
  -- Steps: the player, then every enemy.
  t = t + 0.01
  px, py = 400 + 250 * cos(t), 300 + 200 * sin(t)
  for e = 1, n do
    local x, y = ex[e], ey[e]
    local dir = direction(x, y, px, py)
    local dx, dy = px - x, py - y
    if sqrt(dx * dx + dy * dy) > 1 then
      local s = espd[e]
      x = x + s * cos(rad(dir))
      y = y - s * sin(rad(dir))
    end
    efacing[e] = dir
    local near = nearest(x, y)
    if near ~= 0 then
      local ddx, ddy = bx[near] - x, by[near] - y
      if sqrt(ddx * ddx + ddy * ddy) < 3 then enear[e] = enear[e] + 1 end
    end
    if touchesPlayer(x, y) then
      score = score + 1
      x = (x * 7919 + 13) % 800
      y = (y * 104729 + 7) % 600
    end
    ex[e], ey[e] = x, y
  end
  -- Motion: bullets fly.
  for i = 1, bcount do
    bx[i], by[i] = bx[i] + bdx[i], by[i] + bdy[i]
  end
end

function mode.draw()
  local draw, s = love.graphics.draw, 1 / 32
  draw(image, px, py, 0, s, s, 16, 16)
  for e = 1, n do draw(image, ex[e], ey[e], -rad(efacing[e]), s, s, 16, 16) end
  for i = 1, bcount do draw(image, bx[i], by[i], -rad(bdir[i]), s, s, 16, 16) end
  love.graphics.print("score: " .. score, 10, 10)
end

return mode
