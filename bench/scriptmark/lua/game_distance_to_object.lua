local n = tonumber(arg[1])
local list = {}
for i = 0, n - 1 do list[#list + 1] = {x = (i * 37) % 800, y = (i * 91) % 600} end
local function instance_place(self, px, py)
  for _, o in ipairs(list) do
    if o ~= self and o.x <= px + 15 and px <= o.x + 15 and o.y <= py + 15 and py <= o.y + 15 then return o end
  end
  return nil
end
-- The distance between the 16 x 16 boxes of self and the nearest other instance.
local function distance_to_object(self)
  local best = math.huge
  for _, o in ipairs(list) do
    if o ~= self then
      local dx = math.max(o.x - (self.x + 15), self.x - (o.x + 15), 0)
      local dy = math.max(o.y - (self.y + 15), self.y - (o.y + 15), 0)
      local d = math.sqrt(dx * dx + dy * dy)
      if d < best then best = d end
    end
  end
  return best
end
local c0 = os.clock()
local s = 0
for _, self in ipairs(list) do
  local o = instance_place(self, self.x, self.y + 8)
  if o then s = s + o.x end
  s = s + distance_to_object(self)
end
print("result=" .. (os.clock() - c0))
