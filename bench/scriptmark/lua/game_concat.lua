local n = tonumber(arg[1])
local self = {}
local c0 = os.clock()
local s = ""
self.t = ""
for i = 0, n - 1 do
  s = s .. "ab"
  self.t = self.t .. "cde"
end
local len = #s + #self.t
print("result=" .. (os.clock() - c0))
