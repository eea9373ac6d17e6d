local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local s = string.rep("12345 678 90 4321 ", math.floor(n / 4))
  local b, t = 1, 0
  for i = 1, #s do
    if s:sub(i, i) == " " then
      t = t + tonumber(s:sub(b, i - 1))
      b = i + 1
    end
  end
end
print("result=" .. (os.clock() - c0))
