local c0 = os.clock()
local g, s = {}, 0
for k = 0, 19 do
  for i = 0, 299 do
    local row = g[i]
    if not row then row = {} g[i] = row end
    for j = 0, 299 do g[i][j] = i + j end
  end
  for i = 0, 299 do
    for j = 0, 299 do s = s + g[j][i] end
  end
end
print("result=" .. (os.clock() - c0))
