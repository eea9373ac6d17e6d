local c0 = os.clock()
local s = 0
for i = 0, 2999999 do
  s = s + math.sqrt(i) + math.sin(i) + math.abs(-i) + math.cos(i) + math.max(i, 5, 3) + math.floor(i / 3)
end
print("result=" .. (os.clock() - c0))
