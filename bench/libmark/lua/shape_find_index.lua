local n = tonumber(arg[1])
local c0 = os.clock()
local l = {}
for i = 0, n - 1 do l[#l + 1] = i end
local function find(l, v)
  for i = 1, #l do if l[i] == v then return i - 1 end end
  return -1
end
local s = 0
for k = 0, 999 do s = s + find(l, (k * 7919) % n) end
print("result=" .. (os.clock() - c0))
