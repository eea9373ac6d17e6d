local n = tonumber(arg[1])
local list = {}
for i = 0, n - 1 do list[#list + 1] = {x = (i * 37) % 800, y = (i * 91) % 600} end
local function collision_point(self, px, py)
  for _, o in ipairs(list) do
    if o ~= self and o.x <= px and px <= o.x + 15 and o.y <= py and py <= o.y + 15 then return o end
  end
  return nil
end
-- The first other instance whose 16 x 16 box has a point within r of (cx, cy).
local function collision_circle(self, cx, cy, r)
  for _, o in ipairs(list) do
    if o ~= self then
      local nx, ny = math.max(o.x, math.min(cx, o.x + 15)), math.max(o.y, math.min(cy, o.y + 15))
      local dx, dy = nx - cx, ny - cy
      if dx * dx + dy * dy <= r * r then return o end
    end
  end
  return nil
end
local c0 = os.clock()
local s = 0
for _, self in ipairs(list) do
  if collision_point(self, self.x + 20, self.y + 8) then s = s + 1 end
  if collision_circle(self, self.x + 8, self.y + 8, 24) then s = s + 1 end
end
print("result=" .. (os.clock() - c0))
