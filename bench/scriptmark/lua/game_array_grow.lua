local n = tonumber(arg[1])
local self = {}
local c0 = os.clock()
local s = 0
for k = 1, math.floor(n / 10000) do
  local a = {}
  for i = 0, 10000 - 1 do a[#a + 1] = i end
  self.b = {}
  for i = 0, 10000 - 1 do self.b[i + 1] = i * 2 end
  local i = 0
  while i < #a do s = s + a[i + 1]; i = i + 1 end
  i = 0
  while i < #self.b do s = s + self.b[i + 1]; i = i + 1 end
end
print("result=" .. (os.clock() - c0))
