local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local parts = {}
  for i = 0, n - 1 do parts[#parts + 1] = tostring(i) .. "," end
  local s = table.concat(parts)
  local total = 0
  while #s > 0 do
    local p = string.find(s, ",", 1, true)
    local t = string.sub(s, 1, p - 1)
    total = total + tonumber(t)
    s = string.sub(s, p + 1)
  end
end
print("result=" .. (os.clock() - c0))
