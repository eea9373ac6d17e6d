local n = tonumber(arg[1])
local s = string.rep("abcdefghij", n // 10)
local c0 = os.clock()
local k = 0
for i = 1, #s do
  local c = string.sub(s, i, i)
  if c == "e" then k = k + 1 end
end
print("result=" .. (os.clock() - c0))
