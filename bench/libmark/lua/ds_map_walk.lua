local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local m, s, size = {}, 0, 0
  for i = 0, n - 1 do m["k" .. i] = i; size = size + 1 end
  local k = next(m)
  for i = 1, size do s = s + m[k]; k = next(m, k) end
  k = next(m)
  for i = 1, size do s = s + m[k]; k = next(m, k) end
  m = nil
end
print("result=" .. (os.clock() - c0))
