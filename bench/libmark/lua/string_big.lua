local n = tonumber(arg[1])
local c0 = os.clock()
local s = string.rep("abcdefghij", n // 10)
local k = 0
for i = 0, 199 do
  k = k + #s
  k = k + #string.sub(s, 1, 3)
end
print("result=" .. (os.clock() - c0))
