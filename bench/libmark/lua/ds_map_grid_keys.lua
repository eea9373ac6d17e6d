local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local floor = math.floor
local c0 = os.clock()
for run = 1, runs do
  local m, s = {}, 0
  for i = 0, n - 1 do m[(i % 1000) .. "," .. floor(i / 1000)] = i end
  for i = 0, n - 1 do s = s + m[(i % 1000) .. "," .. floor(i / 1000)] end
  for i = 0, n - 1, 2 do m[(i % 1000) .. "," .. floor(i / 1000)] = nil end
  for i = 0, n - 1 do if m[(i % 1000) .. "," .. floor(i / 1000)] ~= nil then s = s + 1 end end
  m = nil
end
print("result=" .. (os.clock() - c0))
