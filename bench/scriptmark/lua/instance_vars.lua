local self = {ax = 0, ay = 0, az = 0}
local c0 = os.clock()
for i = 0, 4999999 do
  self.ax = self.ax + i * 0.5
  self.ay = self.ax - self.ay
  self.az = self.az + 1
end
print("result=" .. (os.clock() - c0))
