local self = {}
local c0 = os.clock()
self.ga, self.gb = {}, {}
for i = 0, 255 do
  local ra, rb = {}, {}
  for j = 0, 255 do
    if (i * 7 + j * 13) % 5 == 0 then ra[j] = 1 else ra[j] = 0 end
    rb[j] = 0
  end
  self.ga[i] = ra self.gb[i] = rb
end
local function generation(from, to)
  for i = 1, 254 do
    for j = 1, 254 do
      local n = self[from][i - 1][j - 1] + self[from][i - 1][j] + self[from][i - 1][j + 1] + self[from][i][j - 1] +
        self[from][i][j + 1] + self[from][i + 1][j - 1] + self[from][i + 1][j] + self[from][i + 1][j + 1]
      if n == 3 or (n == 2 and self[from][i][j] == 1) then self[to][i][j] = 1 else self[to][i][j] = 0 end
    end
  end
end
for g = 0, 4 do generation("ga", "gb") generation("gb", "ga") end
print("result=" .. (os.clock() - c0))
