local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  S = ""
  for i = 0, n - 1 do S = S .. tostring(i) end
  local r = #S
end
print("result=" .. (os.clock() - c0))
