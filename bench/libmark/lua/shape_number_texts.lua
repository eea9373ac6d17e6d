local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local k = 0
  for i = 0, n - 1 do
    local t = string.format("%.2f", i * 0.25)
    local d = string.gsub(t, "%D", "")
    k = k + tonumber(t) + #d
  end
end
print("result=" .. (os.clock() - c0))
