local n = tonumber(arg[1])
local c0 = os.clock()
local k = 0
for i = 0, n - 1 do
  local t = string.format("%.2f", i * 0.25)
  local d = string.gsub(t, "%D", "")
  k = k + tonumber(t) + #d
end
print("result=" .. (os.clock() - c0))
