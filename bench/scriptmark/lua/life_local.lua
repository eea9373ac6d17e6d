local c0 = os.clock()
local ga, gb = {}, {}
for i = 0, 255 do
  local ra, rb = {}, {}
  for j = 0, 255 do
    if (i * 7 + j * 13) % 5 == 0 then ra[j] = 1 else ra[j] = 0 end
    rb[j] = 0
  end
  ga[i] = ra gb[i] = rb
end
local function generation(from, to)
  for i = 1, 254 do
    for j = 1, 254 do
      local n = from[i - 1][j - 1] + from[i - 1][j] + from[i - 1][j + 1] + from[i][j - 1] +
        from[i][j + 1] + from[i + 1][j - 1] + from[i + 1][j] + from[i + 1][j + 1]
      if n == 3 or (n == 2 and from[i][j] == 1) then to[i][j] = 1 else to[i][j] = 0 end
    end
  end
end
for g = 0, 4 do generation(ga, gb) generation(gb, ga) end
print("result=" .. (os.clock() - c0))
