function scr_mul3(a, b, c) return a * b + c end
local c0 = os.clock()
local s, i = 0, 0
while i < 3000000 do
  s = s + scr_mul3(i, 2, 3)
  i = i + 1
end
print("result=" .. (os.clock() - c0))
