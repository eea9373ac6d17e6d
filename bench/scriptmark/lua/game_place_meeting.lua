local n = tonumber(arg[1])
local list = {}
for i = 0, n - 1 do list[#list + 1] = {x = (i * 37) % 800, y = (i * 91) % 600} end
-- Whether the 16 x 16 box of o overlaps the rectangle l..r, t..b (edges included).
local function overlaps(o, l, t, r, b) return o.x <= r and l <= o.x + 15 and o.y <= b and t <= o.y + 15 end
local function place_meeting(self, px, py)
  for _, o in ipairs(list) do
    if o ~= self and overlaps(o, px, py, px + 15, py + 15) then return true end
  end
  return false
end
local function collision_rectangle(self, l, t, r, b)
  for _, o in ipairs(list) do
    if o ~= self and overlaps(o, l, t, r, b) then return o end
  end
  return nil
end
local c0 = os.clock()
local s = 0
for _, self in ipairs(list) do
  if place_meeting(self, self.x + 4, self.y) then s = s + 1 end
  if collision_rectangle(self, self.x - 24, self.y - 24, self.x + 40, self.y + 40) then s = s + 1 end
end
print("result=" .. (os.clock() - c0))
