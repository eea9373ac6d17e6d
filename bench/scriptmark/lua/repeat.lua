local c0 = os.clock()
local s = 0
for _ = 1, 3000 do
  local k = 0
  for _ = 1, 1000 do
    s = s + k
    k = k + 2
  end
end
print("result=" .. (os.clock() - c0))
