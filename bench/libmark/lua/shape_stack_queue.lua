local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local st, q, head, tail = {}, {}, 1, 0
  local s = 0
  for i = 0, n - 1 do
    st[#st + 1] = i
    tail = tail + 1
    q[tail] = i
  end
  while #st > 0 do s = s + table.remove(st) end
  while head <= tail do
    s = s + q[head]
    q[head] = nil
    head = head + 1
  end
end
print("result=" .. (os.clock() - c0))
