local function tak(x, y, z)
  if y >= x then return z end
  return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
end
local c0 = os.clock()
local s = 0
for k = 0, 39 do s = s + tak(18, 12, 6) end
print("result=" .. (os.clock() - c0))
