local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local side = math.floor(math.sqrt(n) + 0.5)
local c0 = os.clock()
for run = 1, runs do
  local g, s = {}, 0
  for k = 1, 10 do
    for i = 0, side * side - 1 do g[i] = k end
    local h = side // 2
    for y = 0, h - 1 do for x = 0, h - 1 do local c = x + y * side g[c] = g[c] + 3 end end
    for y = h, side - 1 do for x = h, side - 1 do local c = x + y * side g[c] = g[c] * 2 end end
    local sum, max = 0, -math.huge
    for y = 0, side - 1 do for x = 0, side - 1 do local v = g[x + y * side] sum = sum + v if v > max then max = v end end end
    s = s + sum + max
  end
end
print("result=" .. (os.clock() - c0))
