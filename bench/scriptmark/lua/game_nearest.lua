local n = tonumber(arg[1])
local list, ids = {}, {}
for i = 0, n - 1 do
  local o = {x = (i * 37) % 800, y = (i * 91) % 600, vx = i % 7, hits = 0}
  list[#list + 1] = o
  ids[i] = o
end
local function instance_nearest(px, py, l)
  local best, bestd = nil, math.huge
  for _, o in ipairs(l) do
    local dx, dy = o.x - px, o.y - py
    local d = dx * dx + dy * dy
    if d < bestd then best, bestd = o, d end
  end
  return best
end
local c0 = os.clock()
local s = 0
for k = 0, 19 do
  local o = instance_nearest((k * 53) % 800, (k * 29) % 600, list)
  s = s + o.x
end
print("result=" .. (os.clock() - c0))
