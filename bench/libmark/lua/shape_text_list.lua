local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local l = {}
  for i = 0, n - 1 do l[#l + 1] = "item" .. tostring((i * 7919) % n) end
  table.sort(l)
  for i = #l, 2, -1 do
    local j = math.random(i)
    l[i], l[j] = l[j], l[i]
  end
  table.sort(l, function(a, b) return a > b end)
  local t = l[1]
end
print("result=" .. (os.clock() - c0))
