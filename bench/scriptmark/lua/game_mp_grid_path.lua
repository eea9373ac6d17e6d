-- Paths over a 40 x 30 grid of 20-pixel cells with walls, found by a breadth-first search over the four
-- neighbours as a game without a path library writes it; the number of points of each path summed.
local n = tonumber(arg[1])
local W, H = 40, 30
local c0 = os.clock()
local blocked = {}
for c = 5, 39, 5 do
  for r = 0, H - 1 do blocked[c + r * W] = true end
  blocked[c + ((c * 7) % 30) * W] = nil
end
local function path(sx, sy, gx, gy)
  local start, goal = sx + sy * W, gx + gy * W
  local from, queue, head = {[start] = start}, {start}, 1
  while head <= #queue do
    local cell = queue[head]
    head = head + 1
    if cell == goal then break end
    local cx, cy = cell % W, math.floor(cell / W)
    for k = 1, 4 do
      local nx, ny = cx, cy
      if k == 1 then nx = cx + 1 elseif k == 2 then nx = cx - 1 elseif k == 3 then ny = cy + 1 else ny = cy - 1 end
      if nx >= 0 and ny >= 0 and nx < W and ny < H then
        local next = nx + ny * W
        if not blocked[next] and not from[next] then
          from[next] = cell
          queue[#queue + 1] = next
        end
      end
    end
  end
  if not from[goal] then return nil end
  local points, cell = {}, goal
  while cell ~= start do
    points[#points + 1] = {x = (cell % W) * 20 + 10, y = math.floor(cell / W) * 20 + 10}
    cell = from[cell]
  end
  points[#points + 1] = {x = sx * 20 + 10, y = sy * 20 + 10}
  return points
end
local s = 0
for k = 0, n - 1 do
  local p = path((k * 7) % 5, (k * 11) % 30, 39, (k * 13) % 30)
  if p then s = s + #p end
end
print("result=" .. (os.clock() - c0))
