local self = {}
local function qsort(self, lo, hi)
  if lo >= hi then return end
  local p = self.qa[math.floor((lo + hi) / 2)]
  local i, j = lo, hi
  while i <= j do
    while self.qa[i] < p do i = i + 1 end
    while self.qa[j] > p do j = j - 1 end
    if i <= j then
      local t = self.qa[i] self.qa[i] = self.qa[j] self.qa[j] = t
      i = i + 1 j = j - 1
    end
  end
  qsort(self, lo, j)
  qsort(self, i, hi)
end
local c0 = os.clock()
self.qa = {}
local seed = 42
for i = 0, 99999 do
  seed = (seed * 16807) % 2147483647
  self.qa[i] = seed / 2147483647
end
qsort(self, 0, 99999)
print("result=" .. (os.clock() - c0))
