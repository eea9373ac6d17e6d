local c0 = os.clock()
local s = 0
for i = 0, 1499 do
  for j = 0, 1499 do
    if (i + j) % 3 == 0 then s = s + i - j end
  end
end
print("result=" .. (os.clock() - c0))
