local n = tonumber(arg[1])
local c0 = os.clock()
local s = ""
for i = 0, n - 1 do s = s .. tostring(i) end
local r = #s
print("result=" .. (os.clock() - c0))
