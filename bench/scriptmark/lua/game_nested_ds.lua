local n = tonumber(arg[1])
local c0 = os.clock()
local outer, m = {}, {}
for k = 0, n - 1 do
  local l = {}
  for j = 0, 9 do l[#l + 1] = k + j end
  outer[#outer + 1] = l
  local key = "g" .. tostring(k % 100)
  if m[key] == nil then m[key] = {} end
  local g = m[key]
  g[#g + 1] = k
end
local s = 0
for k = 1, #outer do
  local l = outer[k]
  for j = 1, #l do s = s + l[j] end
end
for key, l in pairs(m) do s = s + #l end
m = {}
for k = 1, #outer do outer[k] = nil end
outer = nil
print("result=" .. (os.clock() - c0))
