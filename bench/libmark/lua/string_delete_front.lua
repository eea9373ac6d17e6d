local n = tonumber(arg[1])
local c0 = os.clock()
local s = string.rep("abcdefghij", n // 10)
local count = 0
while #s > 0 do
  if string.sub(s, 1, 1) == "e" then count = count + 1 end
  s = string.sub(s, 2)
end
print("result=" .. (os.clock() - c0))
