local n = tonumber(arg[1])
local list, ids = {}, {}
for i = 0, n - 1 do
  local o = {x = (i * 37) % 800, y = (i * 91) % 600, vx = i % 7, hits = 0}
  list[#list + 1] = o
  ids[i] = o
end
local sqrt = math.sqrt
local function point_distance(x1, y1, x2, y2)
  local dx, dy = x2 - x1, y2 - y1
  return sqrt(dx * dx + dy * dy)
end
local c0 = os.clock()
local s = 0
for r = 1, 10 do
  for _, self in ipairs(list) do s = s + point_distance(self.x, self.y, 400, 300) end
end
print("result=" .. (os.clock() - c0))
