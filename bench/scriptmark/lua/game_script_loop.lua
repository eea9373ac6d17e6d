local n = tonumber(arg[1])
local function scr_squares(a)
  local t = 0
  for i = 0, a - 1 do t = t + i * i end
  return t
end
local c0 = os.clock()
local s = 0
for i = 0, n - 1 do s = s + scr_squares(5 + i % 6) end
print("result=" .. (os.clock() - c0))
