local n = tonumber(arg[1])
local function scr_sq(a) return a * a end
local c0 = os.clock()
local s = 0
for i = 0, n - 1 do s = s + scr_sq(i % 100) * 0.5 + 1 end
print("result=" .. (os.clock() - c0))
