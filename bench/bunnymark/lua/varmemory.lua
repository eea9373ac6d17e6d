-- Bytes a table with 10 fields and a 5-element array takes, from the collector's count around building
-- `n` of them (the list that holds them included, as the room holds the instances): `varmemory.lua <n>`.
local n = tonumber(arg[1]) or 100000
collectgarbage("collect")
collectgarbage("stop")
local before = collectgarbage("count")
local t = {}
for i = 1, n do
  t[i] = {v1 = i, v2 = i, v3 = i, v4 = i, v5 = i, v6 = i, v7 = i, v8 = i, v9 = i, v10 = i,
          arr = {1, 2, 3, 4, 5}}
end
local after = collectgarbage("count")
print(string.format("result=%.1f", (after - before) * 1024 / n))
