local n = tonumber(arg[1])
local lines = {}
for i = 0, n - 1 do
  local t = ""
  for j = 0, 9 do t = t .. "w" .. tostring((i * 7 + j * 13) % 40 + (i % 3) * j) .. " " end
  lines[i] = t
end
local c0 = os.clock()
local m = {}
for k = 0, n - 1 do
  local t = lines[k]
  local p = string.find(t, " ", 1, true)
  while p do
    local w = string.sub(t, 1, p - 1)
    t = string.sub(t, p + 1)
    if m[w] ~= nil then m[w] = m[w] + 1 else m[w] = 1 end
    p = string.find(t, " ", 1, true)
  end
end
local s = 0
for r = 1, 3 do
  local best, bk = -1, ""
  for key, c in pairs(m) do
    if c > best then best, bk = c, key end
  end
  s = s + best
  m[bk] = -1
end
m = nil
print("result=" .. (os.clock() - c0))
