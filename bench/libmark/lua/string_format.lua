local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local k = 0
  for i = 0, n - 1 do
    local t = string.format("%8.2f", i * 1.5)
    k = k + #t
  end
end
print("result=" .. (os.clock() - c0))
