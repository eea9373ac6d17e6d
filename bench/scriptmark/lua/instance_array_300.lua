local self = {}
local c0 = os.clock()
local s = 0
self.arr = {}
for k = 0, 299 do
  for i = 0, 31999 do self.arr[i] = i end
  for i = 0, 31999 do s = s + self.arr[i] end
end
print("result=" .. (os.clock() - c0))
