local n = tonumber(arg[1])
local c0 = os.clock()
local s = 0
for k = 0, 9 do
  local list = {}
  for i = 0, n - 1 do list[#list + 1] = {x = (i * 37) % 800, y = (i * 91) % 600, vx = i % 7} end
  for _, o in ipairs(list) do o.x = o.x + o.vx s = s + o.x end
  for i = #list, 1, -1 do list[i] = nil end
end
print("result=" .. (os.clock() - c0))
