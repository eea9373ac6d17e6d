local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local s = string.rep("12345 678 90 4321 ", math.floor(n / 4))
  local v, t = 0, 0
  for i = 1, #s do
    local c = s:byte(i)
    if c == 32 then t = t + v v = 0 else v = v * 10 + c - 48 end
  end
end
print("result=" .. (os.clock() - c0))
