local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local l = {}
  for i = 0, n - 1 do l[#l + 1] = {id = i, score = (i * 7919) % n, alive = i % 3 ~= 0} end
  local f = {}
  for i = 1, #l do
    local r = l[i]
    if r.alive then f[#f + 1] = r end
  end
  table.sort(f, function(a, b) return a.score < b.score end)
  local s = 0
  for i = 1, 10 do s = s + f[i].id end
end
print("result=" .. (os.clock() - c0))
