local n = tonumber(arg[1])
local function scr_make(count, base)
  local r = {}
  for i = 0, count - 1 do r[i + 1] = base + i end
  return r
end
local function scr_sum_argument(a, count)
  local s, i = 0, 0
  while i < count do s = s + a[i + 1]; i = i + 1 end
  return s
end
local function scr_max_argument(a)
  local m, i = a[1], 1
  while i < #a do
    if a[i + 1] > m then m = a[i + 1] end
    i = i + 1
  end
  return m
end
local c0 = os.clock()
local rows = {}
for k = 0, n - 1 do rows[k + 1] = scr_make(100, k) end
local s = 0
for k = 0, n - 1 do s = s + scr_sum_argument(rows[k + 1], 100) + scr_max_argument(rows[k + 1]) end
print("result=" .. (os.clock() - c0))
