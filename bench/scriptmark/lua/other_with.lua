local other = {}
local c0 = os.clock()
other.ox = 0
other.oy = 0
for i = 0, 1999999 do
  other.ox = other.ox + 1
  do
    local self = other
    self.oy = self.oy + self.ox
  end
end
print("result=" .. (os.clock() - c0))
