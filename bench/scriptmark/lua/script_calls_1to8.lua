function scr_a1(a) return a + 1 end
function scr_a2(a, b) return a + b end
function scr_a3(a, b, c) return a + b + c end
function scr_a4(a, b, c, d) return a + b + c + d end
function scr_a5(a, b, c, d, e) return a + b + c + d + e end
function scr_a6(a, b, c, d, e, f) return a + b + c + d + e + f end
function scr_a7(a, b, c, d, e, f, g) return a + b + c + d + e + f + g end
function scr_a8(a, b, c, d, e, f, g, h) return a + b + c + d + e + f + g + h end
local c0 = os.clock()
local s = 0
for i = 0, 399999 do
  s = s + scr_a1(i) + scr_a2(i, 1) + scr_a3(i, 1, 2) + scr_a4(i, 1, 2, 3) + scr_a5(i, 1, 2, 3, 4) +
      scr_a6(i, 1, 2, 3, 4, 5) + scr_a7(i, 1, 2, 3, 4, 5, 6) + scr_a8(i, 1, 2, 3, 4, 5, 6, 7)
end
print("result=" .. (os.clock() - c0))
