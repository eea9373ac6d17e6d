local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local s = string.rep("abcdefghij", n // 10)
  local k = 0
  for i = 0, 199 do
    k = k + #s
    k = k + #string.sub(s, 1, 3)
  end
end
print("result=" .. (os.clock() - c0))
