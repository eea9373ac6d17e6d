local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local s = string.rep("abcdefghij", n // 10)
  local count = 0
  while #s > 0 do
    if string.sub(s, 1, 1) == "e" then count = count + 1 end
    s = string.sub(s, 2)
  end
end
print("result=" .. (os.clock() - c0))
