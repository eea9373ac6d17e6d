local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local m, s = {}, 0
  for i = 0, n - 1 do m["k" .. i] = i end
  for i = 0, n - 1 do s = s + m["k" .. i] end
  for i = 0, n - 1, 2 do m["k" .. i] = nil end
  for i = 0, n - 1 do if m["k" .. i] ~= nil then s = s + 1 end end
  m = nil
end
print("result=" .. (os.clock() - c0))
