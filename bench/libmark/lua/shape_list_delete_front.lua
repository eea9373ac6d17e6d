local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local l = {}
  for i = 0, n - 1 do l[#l + 1] = i end
  local s = 0
  while #l > 0 do
    s = s + l[1]
    table.remove(l, 1)
  end
end
print("result=" .. (os.clock() - c0))
