local n = tonumber(arg[1])
local list, ids = {}, {}
for i = 0, n - 1 do
  local o = {x = (i * 37) % 800, y = (i * 91) % 600, vx = i % 7, hits = 0}
  list[#list + 1] = o
  ids[i] = o
end
local outer = {}
for i = 0, 19 do outer[#outer + 1] = {x = i * 40, y = i * 30, hits = 0} end
local c0 = os.clock()
local s = 0
for _, b in ipairs(outer) do
  for _, a in ipairs(list) do
    if a.x > b.x then b.hits = b.hits + 1 end
  end
end
for _, b in ipairs(outer) do s = s + b.hits end
print("result=" .. (os.clock() - c0))
