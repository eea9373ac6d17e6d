local n = tonumber(arg[1])
local list, ids = {}, {}
for i = 0, n - 1 do
  local o = {x = (i * 37) % 800, y = (i * 91) % 600, vx = i % 7, hits = 0}
  list[#list + 1] = o
  ids[i] = o
end
local function instance_number(l) return #l end
local function instance_find(l, i) return l[i + 1] end
local c0 = os.clock()
local s = 0
for k = 0, 19 do
  local i = 0
  while i < instance_number(list) do
    local o = instance_find(list, i)
    s = s + o.x
    i = i + 1
  end
end
print("result=" .. (os.clock() - c0))
