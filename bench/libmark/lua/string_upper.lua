local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local s = string.rep("Word ", n)
  local t = string.lower(string.upper(s))
  local k = #t
end
print("result=" .. (os.clock() - c0))
