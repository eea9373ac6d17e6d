local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local side = math.floor(math.sqrt(n) + 0.5)
local function diskSum(g, xm, ym, r)
  local sum = 0
  local x0, x1 = math.max(math.floor(xm - r), 0), math.min(math.ceil(xm + r), side - 1)
  local y0, y1 = math.max(math.floor(ym - r), 0), math.min(math.ceil(ym + r), side - 1)
  for x = x0, x1 do
    for y = y0, y1 do
      local dx, dy = x - xm, y - ym
      if dx * dx + dy * dy <= r * r then sum = sum + g[x + y * side] end
    end
  end
  return sum
end
local c0 = os.clock()
for run = 1, runs do
  local g, s = {}, 0
  for y = 0, side - 1 do for x = 0, side - 1 do g[x + y * side] = (x * 3 + y * 5) % 7 end end
  for k = 0, 2 do
    for y = 0, side - 1 do
      for x = 0, side - 1 do
        local v = g[x + y * side]
        if v > 3 then g[x + y * side] = v - 1 end
        s = s + v
      end
    end
  end
  for k = 0, side - 1 do s = s + diskSum(g, (k * 7) % side, (k * 13) % side, 4) end
end
print("result=" .. (os.clock() - c0))
