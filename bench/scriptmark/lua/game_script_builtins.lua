local n = tonumber(arg[1])
local min, max, abs = math.min, math.max, math.abs
local function clamp(v, lo, hi) return min(max(v, lo), hi) end
local function sign(v) if v > 0 then return 1 elseif v < 0 then return -1 end return 0 end
local function scr_shape(a, b)
  return clamp(a * 2 - 1, -1, 1) * abs(b) + sign(a - 1)
end
local c0 = os.clock()
local s = 0
for i = 0, n - 1 do s = s + scr_shape((i % 100) / 50, i % 7 - 3) end
print("result=" .. (os.clock() - c0))
