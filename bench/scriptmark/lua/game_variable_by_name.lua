local n = tonumber(arg[1])
local list = {}
for i = 0, n - 1 do list[#list + 1] = {x = (i * 37) % 800, y = (i * 91) % 600, vx = i % 7, hits = 0} end
local c0 = os.clock()
local names = {"hits", "vx"}
local s = 0
for r = 1, 10 do
  for _, self in ipairs(list) do
    self[names[1]] = self[names[1]] + 1
    s = s + self[names[2]]
  end
end
print("result=" .. (os.clock() - c0))
