local n = tonumber(arg[1])
local c0 = os.clock()
local s = string.rep("Word ", n)
local t = string.lower(string.upper(s))
local k = #t
print("result=" .. (os.clock() - c0))
