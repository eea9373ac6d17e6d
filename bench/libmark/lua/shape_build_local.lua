local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local s = ""
  for i = 0, n - 1 do s = s .. tostring(i) end
  local r = #s
end
print("result=" .. (os.clock() - c0))
