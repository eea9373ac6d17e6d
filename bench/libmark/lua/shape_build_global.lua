local n = tonumber(arg[1])
local c0 = os.clock()
S = ""
for i = 0, n - 1 do S = S .. tostring(i) end
local r = #S
print("result=" .. (os.clock() - c0))
