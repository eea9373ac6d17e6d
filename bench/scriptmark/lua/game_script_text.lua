local n = tonumber(arg[1])
local find = string.find
local function scr_measure(t)
  return #t + (find(t, "e", 1, true) or 0)
end
local c0 = os.clock()
local names = {[0] = "red", "green", "blue", "cyan", "magenta"}
local s = 0
for i = 0, n - 1 do s = s + scr_measure(names[i % 5]) end
print("result=" .. (os.clock() - c0))
