local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local self = {}
  local s = string.rep("abcdefghij", n // 10)
  local k = 0
  local i = 1
  while i <= #s do
    self.c = string.sub(s, i, i)
    if self.c == "e" then k = k + 1 end
    i = i + 1
  end
end
print("result=" .. (os.clock() - c0))
