local n = tonumber(arg[1])
local list, ids = {}, {}
for i = 0, n - 1 do
  local o = {x = (i * 37) % 800, y = (i * 91) % 600, vx = i % 7, hits = 0}
  list[#list + 1] = o
  ids[i] = o
end
local alive = {}
for i = 0, n - 1 do alive[ids[i]] = true end
for i = 0, n - 1, 2 do alive[ids[i]] = nil end
local function instance_exists(o) return alive[o] ~= nil end
local c0 = os.clock()
local s = 0
for k = 0, 9 do
  for i = 0, n - 1 do
    if instance_exists(ids[i]) then s = s + 1 end
  end
end
print("result=" .. (os.clock() - c0))
