local n = tonumber(arg[1])
local min = math.min
local function scr_gap(a, b, c)
  local d = a - b
  if d < 0 then d = -d end
  return min(d, c)
end
local c0 = os.clock()
local s = 0
for i = 0, n - 1 do s = s + scr_gap(i % 100, 50, 30) * 0.5 + 1 end
print("result=" .. (os.clock() - c0))
