local self = {}
local c0 = os.clock()
self.cnt = 0
local i = 0
while i < 10000000 do
  if i % 3 == 0 then self.cnt = self.cnt + 2 else self.cnt = self.cnt - 1 end
  i = i + 1
end
print("result=" .. (os.clock() - c0))
