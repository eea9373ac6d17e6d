local n = tonumber(arg[1])
local c0 = os.clock()
local s = string.rep("word ", n)
local t = string.gsub(s, " ", "_")
local k = #t
print("result=" .. (os.clock() - c0))
