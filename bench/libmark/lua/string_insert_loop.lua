local n = tonumber(arg[1])
local runs = tonumber(arg[2]) or 1
local c0 = os.clock()
for run = 1, runs do
  local s = ""
  for i = 0, n - 1 do
    local p = (i * 7) % (#s + 1) + 1
    s = s:sub(1, p - 1) .. string.char(97 + i % 26) .. s:sub(p)
  end
end
print("result=" .. (os.clock() - c0))
