local c0 = os.clock()
local n = 0
for i = 0, 299999 do
  local t = tostring(i) .. "-" .. tostring(i % 7)
  n = n + #t
end
print("result=" .. (os.clock() - c0))
