local n = tonumber(arg[1])
local c0 = os.clock()
local a = {}
for i = 1, n do
  local m = {}
  m["key"] = i
  a[i] = m
end
a = nil
print("result=" .. (os.clock() - c0))
