local n = tonumber(arg[1])
local c0 = os.clock()
local g = {}
for i = 0, n - 1 do
  for j = 0, 99 do
    local row = g[i + 1]
    if not row then row = {}; g[i + 1] = row end
    row[j + 1] = i + j
  end
end
local s = 0
local i = 0
while i < #g do
  local j = 0
  while j < #g[i + 1] do s = s + g[i + 1][j + 1]; j = j + 1 end
  i = i + 1
end
print("result=" .. (os.clock() - c0))
