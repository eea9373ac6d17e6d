local n = tonumber(arg[1])
local list, ids = {}, {}
for i = 0, n - 1 do
  local o = {x = (i * 37) % 800, y = (i * 91) % 600, vx = i % 7, hits = 0}
  list[#list + 1] = o
  ids[i] = o
end
local c0 = os.clock()
for r = 1, 10 do
  for _, self in ipairs(list) do
    self.vx = self.vx + 0.5
    self.x = self.x + self.vx
    if self.x > 800 then self.x = self.x - 800 end
  end
end
print("result=" .. (os.clock() - c0))
