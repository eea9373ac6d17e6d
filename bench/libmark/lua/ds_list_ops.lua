local n = tonumber(arg[1])
local c0 = os.clock()
local l, s = {}, 0
for i = 0, n - 1 do l[#l + 1] = (i * 7919) % n end
for i = 1, #l do s = s + l[i] end
for i = 1, #l, 2 do l[i] = l[i] + 1 end
for k = 1, 10 do
  local want = k * 3
  for i = 1, #l do if l[i] == want then s = s + i break end end
end
table.sort(l)
for i = 1, n // 2 do table.remove(l) end
s = s + #l
print("result=" .. (os.clock() - c0))
