local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local self = {}
  self.s = string.rep("abcdefghij", n // 10)
  local k = 0
  local i = 1
  while i <= #self.s do
    self.c = string.sub(self.s, i, i)
    if self.c == "e" then k = k + 1 end
    i = i + 1
  end
end
print("result=" .. (os.clock() - c0))
